/*
 * Keeps one link key for the whole process behind a mutex and runs DES over byte buffers, each
 * 8-byte block independent of the others. A cipher object expands its key once into two block
 * objects, one per direction, and the public operations only choose which of them Run uses. The
 * password functions build on this: they take a copy of the current link key, encipher the
 * zero-filled text and turn the result into form text.
 */
#include "DesCipher.h"

#include "HttpClient.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

std::mutex g_keyLock;
// The static takes the default key on first use. Both callers hold g_keyLock for as long as they
// use the reference.
std::string& LinkKey() {
    static std::string key = CDesCipher::DefaultLinkKey();
    return key;
}

void KeyBytes(std::string_view key, BYTE out[8]) {
    std::memset(out, 0, 8);
    std::memcpy(out, key.data(), key.size() < 8 ? key.size() : 8);
}

// Writing through a volatile pointer keeps the compiler from dropping the clearing of memory that
// is not read again.
void Wipe(void* p, std::size_t n) {
    volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
    while (n--) *b++ = 0;
}

}  // namespace

CDesCipher::CDesCipher(std::string_view key) {
    BYTE k[8];
    KeyBytes(key, k);
    m_pEncryptor = new CDesBlock(k, true);
    m_pDecryptor = new CDesBlock(k, false);
    Wipe(k, sizeof k);
}

CDesCipher::~CDesCipher() {
    delete m_pEncryptor;
    delete m_pDecryptor;
}

void CDesCipher::Run(const CDesBlock& block, const BYTE* source, int length, BYTE* destination) {
    if (length <= 0 || !source || !destination) return;
    // Rounds up: a length of 9 gives (9 + 7) / 8 = 2 blocks, so 16 bytes are read and written.
    int blocks = (length + 7) / 8;
    for (int i = 0; i < blocks; ++i) block.ProcessBlock(source + 8 * i, destination + 8 * i);
}

void CDesCipher::Encrypt(const BYTE* source, int length, BYTE* destination) const {
    Run(*m_pEncryptor, source, length, destination);
}
void CDesCipher::EncryptInPlace(BYTE* buffer, int length) const { Run(*m_pEncryptor, buffer, length, buffer); }
void CDesCipher::Decrypt(const BYTE* source, int length, BYTE* destination) const {
    Run(*m_pDecryptor, source, length, destination);
}
void CDesCipher::DecryptInPlace(BYTE* buffer, int length) const { Run(*m_pDecryptor, buffer, length, buffer); }

const char* CDesCipher::DefaultLinkKey() { return "@rumbix#"; }

void CDesCipher::SetLinkKey(std::string_view key) {
    std::lock_guard<std::mutex> lock(g_keyLock);
    LinkKey().assign(key.empty() ? std::string_view(DefaultLinkKey()) : key);
}

std::string CDesCipher::GetLinkKey() {
    std::lock_guard<std::mutex> lock(g_keyLock);
    return LinkKey();
}

void EncryptPasswordHex(std::string_view text, std::string& out) {
    out.clear();
    std::string key = CDesCipher::GetLinkKey();
    CDesCipher cipher(key);
    Wipe(key.data(), key.size());
    std::size_t n = text.size();
    // 5 characters pad to 8 and 8 stay 8; empty text gives 0, so Run returns at once and out stays
    // empty.
    std::size_t padded = (n + 7) / 8 * 8;
    std::vector<BYTE> work(padded, 0), result(padded, 0);
    if (n) std::memcpy(work.data(), text.data(), n);
    cipher.Encrypt(work.data(), static_cast<int>(padded), result.data());
    static const char kHex[] = "0123456789abcdef";
    out.reserve(padded * 2);
    for (BYTE b : result) {
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
    Wipe(work.data(), work.size());
}

std::string PasswordFormFields(const std::string& user, const std::string& password) {
    std::string hex;
    EncryptPasswordHex(password, hex);
    return "username=" + CHttpClient::EscapeComponent(user) + "&password=" + CHttpClient::EscapeComponent(hex);
}
