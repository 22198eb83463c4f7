#pragma once
// Reading a secret (a password) without it passing through the command line, where
// every user of the machine could read it from the process list.
#include <string>
#include <string_view>

namespace secret {

// The first line of a regular file that only its owner, who must be the running
// user, can read or write (no group or other permission bits). FALSE, logged
// without the content, when the file is missing, shared or not ours.
bool ReadOwnerOnlyFile(std::string_view gbkPath, std::string& secret);

// One line from standard input, without its line end. FALSE at end of input.
bool ReadStandardInputLine(std::string& secret);

}  // namespace secret
