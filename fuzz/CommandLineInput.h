#pragma once
// A command line for the command-line targets: the input's lines are the words,
// but for the last line, which is the content of the password file. Words that
// name a password file ("@path", or the word after "--password-file") and "-"
// (standard input) are turned to the run's own file, written afresh each time:
// the parsers remove the files they read, and a run must not wait on a terminal.
#include "FuzzFiles.h"

#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::string> FuzzCommandLine(std::string_view input) {
    std::vector<std::string> words = FuzzLines(input);
    const std::string content = words.back();
    words.pop_back();
    const std::string file = WriteFuzzFile("password", content);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "--password-file" && i + 1 < words.size()) words[++i] = file;
        else if (words[i] == "-" || (!words[i].empty() && words[i][0] == '@')) words[i] = "@" + file;
    }
    return words;
}
