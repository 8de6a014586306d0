// The product's running programs as the installer meets them: each holds
// the mutex "MailWardenIsRunning" while it runs, and hears the registered
// window message "MailWardenSuiteMsg" (wParam 1: an installer starts;
// wParam 2: end now).
#pragma once

// True while a program of the product holds its mutex. A service runs in
// session 0, whose names are the global namespace from Windows Vista on
// (and under fast user switching on XP), while the installer's plain name
// is its own session's: both are probed where the system has session
// namespaces; Windows 9x and NT 4.0 know only the plain name. The probe
// opens, never creates, so that a program starting in that instant still
// gets its mutex.
bool IsProductRunning();

// Posts the message to all top-level windows; receivers handle it in their
// own time.
void BroadcastSuiteMessage(unsigned wParam);
