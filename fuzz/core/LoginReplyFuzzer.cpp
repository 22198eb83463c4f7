// The monitoring server's answer to a login, as the login dialogs receive it: any
// bytes, the frame anywhere in them.
#include "LoginFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    CLoginReply reply;
    const CLoginReply::Result result = reply.Parse(data, static_cast<int>(size));
    if (result != CLoginReply::Accepted && !reply.m_arrRights.empty()) std::abort();
    return 0;
}
