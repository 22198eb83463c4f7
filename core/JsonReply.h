#pragma once
// The one way a web service's JSON reply is read. The reader gives up on some
// replies by throwing (nesting beyond its limit, a value of an unexpected kind),
// and the replies are read on worker threads, where an exception would end the
// program: here every such exception becomes a plain failure.
#include <functional>
#include <string_view>

namespace Json {
class Value;
}

// Parses the text and hands the root to read. False when the text is not JSON,
// when the reader or read throws, or when read returns false; who names the caller
// in the log.
bool ReadJsonReply(std::string_view text, const char* who, const std::function<bool(const Json::Value&)>& read);
