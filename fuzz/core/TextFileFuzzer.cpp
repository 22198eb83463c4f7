// Arbitrary bytes read as a text file in whatever encoding their mark names.
#include "TextFileReader.h"

#include "FuzzTemp.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzTemp temp;
    std::string file = temp.Write("input.txt", data, size);
    {
        CTextFileReader reader(file);
        std::vector<MapIconEntry> records;
        reader.ReadRecordList(records);
    }
    {
        CTextFileReader reader(file);
        std::vector<std::string> lines;
        reader.ReadLines(lines);
    }
    return 0;
}
