// Runs the built program as a child process, the way a user would.
#pragma once

#include <string>
#include <vector>

// Where the program's standard output goes.
enum class stdoutto { capture, devfull, closed };

struct runresult {
    std::string out; // standard output, when captured
    std::string err; // standard error
    int status = -1; // exit status, or -1 when the program did not exit normally
};

// Starts the program (through the build's emulator on a cross build) with
// args after its name; with a non-empty preload, it runs with that library
// in LD_PRELOAD.
runresult runprogram(const std::vector<std::string> &args = {}, stdoutto out = stdoutto::capture,
                     const std::string &preload = "");
