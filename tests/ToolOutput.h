#pragma once
// The standard output of an outside command (pdfinfo, pdftotext ...), for tests that
// let a tool we did not write judge a result. Empty when the command cannot start.
#include <cstdio>
#include <string>

inline std::string ToolOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
        pclose(pipe);
    }
    return out;
}
