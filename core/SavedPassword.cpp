/*
 * Enciphers the remembered password for storage and reads it back. Protect loads or makes the
 * secret, draws a fresh nonce, XORs the password with a keystream and stores prefix, nonce, cipher
 * and tag as text; Unprotect takes that apart, compares the tag first and deciphers only on a
 * match. Keystream and tag both come from HMAC-MD5 under the one secret, told apart by the words
 * that open their messages. Within the process, g_lock guards the key file's path and the loading
 * or making of the secret.
 */
#include "SavedPassword.h"

#include "GbkText.h"
#include "Log.h"
#include "Md5.h"
#include "Paths.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr char kPrefix[] = "enc1:";
constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
// The bytes after the prefix are nonce, cipher and tag: a 6-character password gives 8 + 6 + 8 =
// 22 bytes, 44 hexadecimal digits and a stored text of 49 characters. Changing a size makes key
// files or values already stored unreadable.
constexpr std::size_t kSecretSize = 32;
constexpr std::size_t kNonceSize = 8;
constexpr std::size_t kTagSize = 8;

std::mutex g_lock;
std::string g_keyFile;

using Bytes = std::vector<unsigned char>;

Bytes Md5Of(const Bytes& data) {
    CMd5 md5;
    Md5Context context;
    md5.Init(&context);
    md5.Update(&context, data.data(), static_cast<unsigned>(data.size()));
    Bytes digest(16);
    md5.Final(digest.data(), &context);
    return digest;
}

// HMAC-MD5 (RFC 2104).
Bytes Hmac(const Bytes& key, const Bytes& message) {
    // A key longer than MD5's 64-byte block is replaced by its digest; a shorter one, such as the
    // 32-byte secret, is filled up with zeros.
    Bytes k = key.size() > 64 ? Md5Of(key) : key;
    k.resize(64, 0);
    Bytes inner(64), outer(64);
    for (int i = 0; i < 64; ++i) {
        inner[i] = k[i] ^ 0x36;
        outer[i] = k[i] ^ 0x5C;
    }
    inner.insert(inner.end(), message.begin(), message.end());
    Bytes innerDigest = Md5Of(inner);
    outer.insert(outer.end(), innerDigest.begin(), innerDigest.end());
    return Md5Of(outer);
}

// Keystream block i = HMAC(secret, "stream" || nonce || i).
Bytes Keystream(const Bytes& secret, const Bytes& nonce, std::size_t length) {
    Bytes stream;
    for (unsigned counter = 0; stream.size() < length; ++counter) {
        Bytes message = {'s', 't', 'r', 'e', 'a', 'm'};
        message.insert(message.end(), nonce.begin(), nonce.end());
        // The counter goes in as four bytes, lowest first, so that each block differs. A 20-byte
        // password takes counters 0 and 1, which give 32 bytes, cut to 20 below.
        for (int b = 0; b < 4; ++b) message.push_back(static_cast<unsigned char>(counter >> (8 * b)));
        Bytes block = Hmac(secret, message);
        stream.insert(stream.end(), block.begin(), block.end());
    }
    stream.resize(length);
    return stream;
}

// Covers the nonce as well as the cipher, so that a change to either shows. Only the first 8 of
// the 16 digest bytes are kept.
Bytes Tag(const Bytes& secret, const Bytes& nonce, const Bytes& cipher) {
    Bytes message = {'t', 'a', 'g'};
    message.insert(message.end(), nonce.begin(), nonce.end());
    message.insert(message.end(), cipher.begin(), cipher.end());
    Bytes tag = Hmac(secret, message);
    tag.resize(kTagSize);
    return tag;
}

std::string ToHex(const Bytes& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (unsigned char b : bytes) s += {kHex[b >> 4], kHex[b & 15]};
    return s;
}

// Takes digits of either case: "1f" gives 1 * 16 + 15 = 31. Empty input succeeds with no bytes;
// after a failure out may hold the bytes read so far.
bool FromHex(std::string_view hex, Bytes& out) {
    if (hex.size() % 2) return false;
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    out.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return true;
}

Bytes RandomBytes(std::size_t n) {
    std::random_device device;
    Bytes bytes(n);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(device());
    return bytes;
}

// Call with g_lock held: the mutex is not recursive, so this method cannot take it itself.
std::string KeyFileLocked() {
    return g_keyFile.empty() ? paths::Join(paths::ConfigFolder(), "password.key") : g_keyFile;
}

// The user's secret; made on first use, readable by the user alone.
bool LoadSecret(bool create, Bytes& secret) {
    std::lock_guard<std::mutex> lock(g_lock);
    fs::path file = paths::ToFsPath(KeyFileLocked());
    std::ifstream in(file, std::ios::binary);
    if (in) {
        std::string hex((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (FromHex(gbk::Trim(hex), secret) && secret.size() == kSecretSize) return true;
        // An unusable key file is left in place, not replaced: a new secret could not read the
        // values stored under the old one.
        CLog::LogString(0, "CSavedPassword::LoadSecret the key file is damaged");
        return false;
    }
    if (!create) return false;
    secret = RandomBytes(kSecretSize);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    fs::path part = file;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        // The rights are narrowed while the file is still empty, before the secret goes in.
        fs::permissions(part, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
        out << ToHex(secret);
        if (!out.flush()) {
            CLog::LogString(0, "CSavedPassword::LoadSecret cannot write the key file");
            return false;
        }
    }
    // The stream is closed by now. Renaming only a completely written file keeps a failed write
    // from leaving half a key under the real name.
    fs::rename(part, file, ec);
    if (ec) {
        CLog::LogString(0, "CSavedPassword::LoadSecret cannot write the key file");
        return false;
    }
    return true;
}

}  // namespace

void CSavedPassword::SetKeyFile(std::string_view path) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_keyFile = path;
}

std::string CSavedPassword::GetKeyFile() {
    std::lock_guard<std::mutex> lock(g_lock);
    return KeyFileLocked();
}

bool CSavedPassword::IsProtected(std::string_view stored) { return stored.substr(0, kPrefixLength) == kPrefix; }

std::string CSavedPassword::Protect(std::string_view password) {
    if (password.empty()) return {};
    Bytes secret;
    if (!LoadSecret(true, secret)) return {};  // never fall back to the clear text
    Bytes nonce = RandomBytes(kNonceSize);
    Bytes stream = Keystream(secret, nonce, password.size());
    Bytes cipher(password.size());
    for (std::size_t i = 0; i < cipher.size(); ++i) cipher[i] = static_cast<unsigned char>(password[i]) ^ stream[i];
    Bytes all = nonce;
    all.insert(all.end(), cipher.begin(), cipher.end());
    Bytes tag = Tag(secret, nonce, cipher);
    all.insert(all.end(), tag.begin(), tag.end());
    return kPrefix + ToHex(all);
}

std::string CSavedPassword::Unprotect(std::string_view stored) {
    if (!IsProtected(stored)) return std::string(stored);
    Bytes all, secret;
    // The length check must precede the iterator arithmetic below, which needs at least 16 bytes.
    // Passing false keeps a mere read from making a key file, since a new secret could not match a
    // tag made under another.
    if (!FromHex(stored.substr(kPrefixLength), all) || all.size() < kNonceSize + kTagSize || !LoadSecret(false, secret)) {
        CLog::LogString(1, "CSavedPassword::Unprotect the remembered password cannot be read");
        return {};
    }
    Bytes nonce(all.begin(), all.begin() + kNonceSize);
    Bytes cipher(all.begin() + kNonceSize, all.end() - kTagSize);
    Bytes tag(all.end() - kTagSize, all.end());
    Bytes expected = Tag(secret, nonce, cipher);
    unsigned char diff = 0;
    for (std::size_t i = 0; i < kTagSize; ++i) diff |= expected[i] ^ tag[i];
    if (diff != 0) {
        CLog::LogString(1, "CSavedPassword::Unprotect the remembered password cannot be read");
        return {};
    }
    Bytes stream = Keystream(secret, nonce, cipher.size());
    std::string password(cipher.size(), '\0');
    for (std::size_t i = 0; i < cipher.size(); ++i) password[i] = static_cast<char>(cipher[i] ^ stream[i]);
    return password;
}
