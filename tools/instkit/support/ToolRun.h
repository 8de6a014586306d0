// Running another program that instkit builds on (osslsigncode, wixl).
#pragma once

#include <string>
#include <vector>

// Runs the program with the arguments (the first is the program, looked up
// in PATH), its output and errors into the file at log; its exit status,
// or -1 when it did not end normally. Throws std::runtime_error naming the
// program as described (what it is, and the Debian package that holds it)
// when it cannot be started.
int RunTool(const std::vector<std::string>& arguments, const std::string& log, const std::string& described);

// The last lines of a tool's output, where it says what failed.
std::string ToolOutputTail(const std::string& log);
