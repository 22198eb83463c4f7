#pragma once
// The remembered password of [UserName] PassWord in "config.dat". "config.dat" lies
// in the program folder and is read by other programs, so the password is not kept
// there in the clear: it is enciphered under a random secret of the user's own
// (a key file in the user's configuration folder that only the user can read) and
// carries a check value, so that a value that does not belong to this user reads as
// no password instead of garbage. A plain value found in an older file is still
// taken as the password.
#include <string>
#include <string_view>

class CSavedPassword {
public:
    // "enc1:" followed by hexadecimal; empty for an empty password.
    static std::string Protect(std::string_view password);
    // The password of a stored value: protected values are checked and deciphered
    // (empty when they do not belong to this user), any other value is taken as it is.
    static std::string Unprotect(std::string_view stored);
    static bool IsProtected(std::string_view stored);

    // The key file; by default "password.key" in the suite's configuration folder.
    static void SetKeyFile(std::string_view path);
    static std::string GetKeyFile();
};
