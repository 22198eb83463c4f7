// "GlobalEye.xml", downloaded from the server: vehicles, accounts and channels, from
// a text and from the file.
#include "GlobalEyeChannelInfo.h"

#include "FuzzFiles.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CGlobalEyeChannelInfo::ReadText(text);
    CGlobalEyeChannelInfo::ReadFile(WriteFuzzFile("GlobalEye.xml", text));
    return 0;
}
