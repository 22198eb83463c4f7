#pragma once
// Sends the log to a file of the test's own and reads it back.
#include "GbkText.h"
#include "Log.h"
#include "TempFolder.h"

#include <string>

class LogCapture {
public:
    LogCapture() {
        dir.Write("log.ini", "[Log]\r\nFile=test.log\r\nLevel=2\r\n");
        CLog::SetConfigFilePath(dir.File("log.ini"));
    }
    std::string Text() {
        CLog::Flush();
        return gbk::FromUtf8(dir.Read("test.log"));
    }
    bool Has(const std::string& gbkText) { return Text().find(gbkText) != std::string::npos; }
    TempFolder dir;
};
