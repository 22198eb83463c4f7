#pragma once
// DES in electronic-codebook mode under the link key shared with the monitoring
// server. It exists for wire compatibility with that server: equal blocks give equal
// output and the key is 56 bits, so it protects nothing against a capable reader.
#include "DesBlock.h"
#include "WinTypes.h"

#include <string>
#include <string_view>

class CDesCipher {
public:
    // Only the first 8 bytes of the key count (a shorter key is filled with zeros).
    explicit CDesCipher(std::string_view key);
    ~CDesCipher();
    CDesCipher(const CDesCipher&) = delete;
    CDesCipher& operator=(const CDesCipher&) = delete;

    // Both work on whole 8-byte blocks: a length that is not a multiple of 8 still
    // processes a full last block, so callers pass buffers padded to a multiple of 8.
    // Nothing happens for a length of 0 or below.
    void Encrypt(const BYTE* source, int length, BYTE* destination) const;
    void EncryptInPlace(BYTE* buffer, int length) const;
    void Decrypt(const BYTE* source, int length, BYTE* destination) const;
    void DecryptInPlace(BYTE* buffer, int length) const;

    // The link key, a setting ([NET] LinkKey of "config.dat") shared with the server.
    // Never logged or shown.
    static void SetLinkKey(std::string_view key);
    static std::string GetLinkKey();
    static const char* DefaultLinkKey();

private:
    static void Run(const CDesBlock& block, const BYTE* source, int length, BYTE* destination);

    CDesBlock* m_pEncryptor = nullptr;
    CDesBlock* m_pDecryptor = nullptr;
};

// The password as web pages receive it: zero-filled to a multiple of 8 bytes,
// enciphered under the link key, written as lower-case hexadecimal. A text of any
// length is enciphered whole.
void EncryptPasswordHex(std::string_view text, std::string& out);
// "username=<user>&password=<enciphered password>", both percent-encoded: the
// login fields of the platform's web pages.
std::string PasswordFormFields(const std::string& user, const std::string& password);
