// The start of the run's log (framework/Log.h), when the command line names
// one.
#pragma once

// Opens the log at logPath (nothing when it is empty) and writes the run's
// first lines: the command line and the Windows version seen. An
// unattended run with a log sends its messages to the log alone, also when
// the file cannot be written: a deployment script must never be held up by
// a box nobody sees, and the exit status still tells the outcome. False
// when the path leads elsewhere through a link (a folder on the way, or
// the file itself): the log is refused with a message, and the run must
// end before it changes anything, since whoever laid the link chose where
// an elevated program would write.
bool StartRunLog(const char* logPath, bool silent);
