#pragma once

// Starts the program file with parameters (may be null), with the
// program's own folder as its working folder, and, when wait is set, waits
// for it to end. Nonzero when the program was started; otherwise shows the
// message "Error launching command: <file> <parameters>" and returns 0.
int LaunchProgram(const char* file, const char* parameters, bool wait);
