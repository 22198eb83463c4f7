#pragma once
// File names the video windows build from outside text (plates and channel
// names from the servers): each part must stay a single file name.
#include <string>

// The text with path separators, characters no file name may hold (: * ? " < > |)
// and control characters replaced by '_', cut to 64 bytes on a character
// boundary; a part that would be empty, "." or ".." becomes "_". GBK-aware: the
// trail byte of a double-byte character is never taken for '\' or '|'.
std::string SafeFileNamePart(const std::string& text);
// The name a kept recording moves to: every ".avi" replaced by "~", the closing
// time and ".avi".
std::string KeptRecordingName(const std::string& file, const std::string& closingTime);
