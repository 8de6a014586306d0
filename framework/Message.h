// Messages the user must see: a string-table text, formatted printf-style
// with its arguments, shown in a modal box with an OK button, the
// exclamation icon and the application's name as its title. Host builds
// send the text to a sink instead.
//
// With a run log open (Log.h) every message is also written to it as one
// line, its line breaks turned into spaces.
#pragma once

void ShowMessage(unsigned textId, ...);

// Shows an already formatted text the same way.
void ShowMessageText(const char* text);

// True: from now on messages go to the run log alone and no box is shown,
// so that an unattended run never waits for a click nobody makes.
void SetMessagesToLogOnly(bool logOnly);

// Backend: the box itself (Windows), or the sink (host).
void ShowMessageBox(const char* text);

#ifndef _WIN32
// Host sink: every shown text is recorded, and passed to the hook when one
// is set (instkit prints it).
typedef void (*MessageHook)(const char* text);
void SetMessageHook(MessageHook hook);
int MessageCount();
const char* LastMessage();   // "" when none was shown
void ClearMessages();
#endif
