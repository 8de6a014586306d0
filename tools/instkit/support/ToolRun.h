// Running another program that instkit builds on (osslsigncode, wixl).
#pragma once

#include <csignal>
#include <string>
#include <vector>

enum RunEnd { RUN_EXITED, RUN_TIMED_OUT, RUN_INTERRUPTED };

// Runs the program with the arguments (the first is the program, looked up
// in PATH), its output and errors into the file at log, with the default
// actions of SIGINT, SIGTERM and SIGHUP whatever instkit catches. A run
// that takes longer than timeoutSeconds (0: no limit), or during which
// *interrupted becomes set (when given), is killed. Sets status to its
// exit status, or -1 when it did not end normally. Throws
// std::runtime_error naming the program as described (what it is, and the
// Debian package that holds it) when it cannot be started.
RunEnd RunTool(const std::vector<std::string>& arguments, const std::string& log, const std::string& described,
               int& status, unsigned timeoutSeconds = 0, const volatile sig_atomic_t* interrupted = nullptr);

// The last lines of a tool's output, where it says what failed.
std::string ToolOutputTail(const std::string& log);
