// A saved password as it is read back from "config.dat", which a user can edit.
#include "SavedPassword.h"

#include "core/FuzzTemp.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A key of the fuzzer's own, never the user's.
    static FuzzTemp temp;
    static const bool keyed = [] {
        CSavedPassword::SetKeyFile(temp.Path("password.key"));
        return !CSavedPassword::Protect("secret").empty();
    }();
    (void)keyed;
    const std::string stored(reinterpret_cast<const char*>(data), size);
    volatile std::size_t length = CSavedPassword::Unprotect(stored).size();
    (void)length;
    return 0;
}
