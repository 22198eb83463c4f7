// Floods the log that its argument's configuration names and returns from main with
// the counts still owed; LogTest reads what the program's end wrote.
#include "Log.h"

#include <string>

int main(int argc, char** argv) {
    if (argc < 2 || !CLog::SetConfigFilePath(argv[1])) return 2;
    for (int n = 0; n < 1000; ++n) CLog::LogFlood(0, "probe cause", {}, [] { return std::string("probe cause"); });
    CLog::LogRepeat(0, "peer", "peer failed");
    CLog::LogRepeat(0, "peer", "peer failed");
    return 0;
}
