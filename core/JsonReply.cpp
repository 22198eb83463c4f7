/*
 * Parses a web reply with jsoncpp and passes the root to the caller's function, turning parse
 * failures and standard exceptions into a logged false.
 */
#include "JsonReply.h"

#include "Log.h"

#include <json/json.h>

#include <exception>
#include <memory>
#include <string>

bool ReadJsonReply(std::string_view text, const char* who, const std::function<bool(const Json::Value&)>& read) {
    try {
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value root;
        std::string errors;
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
            CLog::LogString(0, std::string(who) + " reply is not JSON");
            return false;
        }
        // Called inside the try, so a std::exception thrown by the caller's function is caught
        // too.
        return read(root);
    } catch (const std::exception& e) {
        CLog::LogString(0, std::string(who) + " reply refused by the JSON reader: " + e.what());
        return false;
    }
}
