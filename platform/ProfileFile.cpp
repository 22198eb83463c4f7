#include "ProfileFile.h"

#include "GbkText.h"
#include "Log.h"
#include "Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Serialises every read-modify-write of a profile file within the process, so two
// threads that write keys of one file never lose each other's change.
std::recursive_mutex g_profileLock;

struct Line {
    enum Kind { Other, Section, Key } kind = Other;
    std::string text;   // the line as it stands in the file, without its line end
    std::string name;   // section or key name, trimmed
    std::string value;  // key value, trimmed, quotes kept
};

struct Document {
    std::vector<Line> lines;
    std::string eol = "\r\n";  // the file's own line end; new files get CR LF
    bool exists = false;
    bool failed = false;  // the name is there but could not be read as a file
};

Line Classify(std::string text) {
    Line line;
    std::string t = gbk::Trim(text);
    line.text = std::move(text);
    if (t.empty() || t[0] == ';') return line;
    if (t[0] == '[') {
        std::size_t close = gbk::Find(t, ']');
        if (close != std::string::npos) {
            line.kind = Line::Section;
            line.name = gbk::Trim(std::string_view(t).substr(1, close - 1));
        }
        return line;  // "[name" without its bracket is skipped as malformed
    }
    std::size_t eq = gbk::Find(t, '=');
    if (eq == std::string::npos || eq == 0) return line;  // no key: malformed, skipped
    line.kind = Line::Key;
    line.name = gbk::Trim(std::string_view(t).substr(0, eq));
    line.value = gbk::Trim(std::string_view(t).substr(eq + 1));
    if (line.name.empty()) line.kind = Line::Other;
    return line;
}

Document Load(const fs::path& path) {
    Document doc;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        // A folder (or a device) opens as a stream but fails on the first read, and
        // the stream library reports that by throwing.
        doc.failed = true;
        return doc;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return doc;
    doc.exists = true;
    std::string content;
    try {
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        doc.failed = true;
        return doc;
    }
    if (in.bad()) {
        doc.failed = true;
        return doc;
    }
    if (content.find("\r\n") == std::string::npos && content.find('\n') != std::string::npos) doc.eol = "\n";
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t nl = content.find('\n', start);
        std::size_t end = nl == std::string::npos ? content.size() : nl;
        std::string text = content.substr(start, end - start);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        doc.lines.push_back(Classify(std::move(text)));
        start = end + 1;
    }
    return doc;
}

bool Save(const fs::path& path, const Document& doc) {
    std::string content;
    for (const Line& line : doc.lines) content += line.text + doc.eol;

    // Write a sibling and rename it over the file, so a failure half-way leaves the
    // old settings intact; the file keeps its permission bits.
    struct stat st {};
    mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0666;
    fs::path temp = path;
    temp += ".tmp" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const char* p = content.data();
    std::size_t left = content.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (ok && doc.exists) ok = ::fchmod(fd, mode) == 0;
    if (ok && !doc.exists) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ok = ::fchmod(fd, 0666 & ~mask) == 0;
    }
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

// Index of the first section of that name, or npos.
std::size_t FindSection(const Document& doc, std::string_view section) {
    for (std::size_t i = 0; i < doc.lines.size(); ++i)
        if (doc.lines[i].kind == Line::Section && gbk::EqualsNoCase(doc.lines[i].name, section)) return i;
    return std::string::npos;
}

// One past the last line of the section that starts at `header`.
std::size_t SectionEnd(const Document& doc, std::size_t header) {
    std::size_t i = header + 1;
    while (i < doc.lines.size() && doc.lines[i].kind != Line::Section) ++i;
    return i;
}

std::size_t FindKey(const Document& doc, std::size_t header, std::string_view key) {
    for (std::size_t i = header + 1, end = SectionEnd(doc, header); i < end; ++i)
        if (doc.lines[i].kind == Line::Key && gbk::EqualsNoCase(doc.lines[i].name, key)) return i;
    return std::string::npos;
}

std::string Unquote(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

void LogUnreadable(const char* method, std::string_view fileName) {
    CLog::LogString(0, std::string(method) + " cannot read " + std::string(fileName) + " as a profile file");
}

// Loads the file under the lock; a name that is not a readable file is logged and
// reads as an empty document.
Document LoadForRead(const char* method, std::string_view fileName) {
    Document doc;
    {
        std::lock_guard<std::recursive_mutex> lock(g_profileLock);
        doc = Load(paths::ToFsPath(fileName));
    }
    if (doc.failed) LogUnreadable(method, fileName);
    return doc;
}

std::optional<std::string> ReadValue(const Document& doc, std::string_view section, std::string_view key) {
    std::size_t header = FindSection(doc, section);
    if (header == std::string::npos) return std::nullopt;
    std::size_t at = FindKey(doc, header, key);
    if (at == std::string::npos) return std::nullopt;
    return Unquote(doc.lines[at].value);
}

std::optional<std::string> ReadValue(std::string_view section, std::string_view key, std::string_view fileName) {
    return ReadValue(LoadForRead("GetPrivateProfileString", fileName), section, key);
}

// The std::string answer of a read: the value, else the default without its
// trailing blanks, cut to the caller's buffer (of at least one byte).
std::string Answer(std::optional<std::string> value, std::string_view def, std::size_t bufferSize) {
    std::string text = value ? std::move(*value) : std::string(def);
    if (!value)
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return gbk::Left(text, bufferSize - 1);
}

// Copies a zero-separated list into the caller's buffer the way the original does:
// each name ends with a zero byte, the list with a second one.
DWORD CopyList(const std::vector<std::string>& names, char* buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    if (size == 1) {
        buffer[0] = 0;
        return 0;
    }
    DWORD pos = 0;
    for (const std::string& name : names) {
        if (pos + name.size() + 2 > size) {
            // The names before may have filled the buffer up to its last byte.
            const std::size_t room = pos + 2 <= size ? size - 2 - pos : 0;
            std::memcpy(buffer + pos, name.data(), room);
            buffer[size - 2] = 0;
            buffer[size - 1] = 0;
            return size - 2;
        }
        std::memcpy(buffer + pos, name.data(), name.size());
        pos += static_cast<DWORD>(name.size());
        buffer[pos++] = 0;
    }
    buffer[pos] = 0;
    return pos == 0 ? 0 : pos;
}

BOOL Modify(std::string_view section, const std::string_view* key, const std::string_view* value,
            std::string_view fileName) {
    std::lock_guard<std::recursive_mutex> lock(g_profileLock);
    fs::path path = paths::ToFsPath(fileName);
    if (IsFileReadOnly(fileName)) return FALSE;
    Document doc = Load(path);
    if (doc.failed) {
        // Writing would replace whatever is there with the one key.
        LogUnreadable("WritePrivateProfileString", fileName);
        return FALSE;
    }
    std::size_t header = FindSection(doc, section);

    if (!key) {  // delete the section
        if (header == std::string::npos) return TRUE;
        doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(header),
                        doc.lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(doc, header)));
        return Save(path, doc) ? TRUE : FALSE;
    }
    std::size_t at = header == std::string::npos ? std::string::npos : FindKey(doc, header, *key);
    if (!value) {  // delete the key
        if (at == std::string::npos) return TRUE;
        doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(at));
        return Save(path, doc) ? TRUE : FALSE;
    }

    // A line break inside a value would start a new line of the file and could
    // plant keys that were never written; it is stored as a blank instead.
    std::string text(*value);
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';

    if (at != std::string::npos) {
        doc.lines[at] = Classify(doc.lines[at].name + "=" + text);
    } else if (header != std::string::npos) {
        // After the last non-blank line of the section, before the blank lines that
        // separate it from the next one.
        std::size_t insert = SectionEnd(doc, header);
        while (insert > header + 1 && gbk::Trim(doc.lines[insert - 1].text).empty()) --insert;
        doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(insert),
                         Classify(std::string(*key) + "=" + text));
    } else {
        doc.lines.push_back(Classify("[" + std::string(section) + "]"));
        doc.lines.push_back(Classify(std::string(*key) + "=" + text));
    }
    return Save(path, doc) ? TRUE : FALSE;
}

}  // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* def, char* buffer, DWORD size,
                              const char* fileName) {
    if (!buffer || size == 0) return 0;
    if (!fileName) {
        buffer[0] = 0;
        return 0;
    }
    if (!section) return CopyList(GetPrivateProfileSectionNames(fileName), buffer, size);
    if (!key) return CopyList(GetPrivateProfileKeys(section, fileName), buffer, size);

    std::optional<std::string> value = ReadValue(section, key, fileName);
    std::string text;
    if (value) {
        text = std::move(*value);
    } else if (def) {
        text = def;
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    }
    std::size_t n = gbk::CutLength(text, size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return static_cast<DWORD>(n);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* fileName) {
    char buffer[64];
    GetPrivateProfileString(section, key, "", buffer, sizeof buffer, fileName);
    if (!section || !key || buffer[0] == 0) return static_cast<UINT>(def);
    const char* p = buffer;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    UINT n = 0;
    while (*p >= '0' && *p <= '9') n = n * 10 + static_cast<UINT>(*p++ - '0');
    return negative ? 0u - n : n;
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName) {
    if (!section || !fileName) return FALSE;
    std::string_view k = key ? key : "";
    std::string_view v = value ? value : "";
    return Modify(section, key ? &k : nullptr, value ? &v : nullptr, fileName);
}

std::string GetPrivateProfileStdString(std::string_view section, std::string_view key, std::string_view def,
                                       std::string_view fileName, std::size_t bufferSize) {
    if (bufferSize == 0) return {};
    return Answer(ReadValue(section, key, fileName), def, bufferSize);
}

struct CProfileSnapshot::Data {
    Document doc;
};

CProfileSnapshot::CProfileSnapshot(std::string_view fileName)
    : m_data(std::make_unique<Data>(Data {LoadForRead("CProfileSnapshot", fileName)})) {}

CProfileSnapshot::~CProfileSnapshot() = default;

std::string CProfileSnapshot::Get(std::string_view section, std::string_view key, std::string_view def,
                                  std::size_t bufferSize) const {
    if (bufferSize == 0) return {};
    return Answer(ReadValue(m_data->doc, section, key), def, bufferSize);
}

std::vector<std::string> GetPrivateProfileSectionNames(std::string_view fileName) {
    std::vector<std::string> names;
    for (const Line& line : LoadForRead("GetPrivateProfileSectionNames", fileName).lines)
        if (line.kind == Line::Section) names.push_back(line.name);
    return names;
}

std::vector<std::string> GetPrivateProfileKeys(std::string_view section, std::string_view fileName) {
    Document doc = LoadForRead("GetPrivateProfileKeys", fileName);
    std::vector<std::string> keys;
    std::size_t header = FindSection(doc, section);
    if (header == std::string::npos) return keys;
    for (std::size_t i = header + 1, end = SectionEnd(doc, header); i < end; ++i)
        if (doc.lines[i].kind == Line::Key) keys.push_back(doc.lines[i].name);
    return keys;
}

BOOL WritePrivateProfileStdString(std::string_view section, std::string_view key, std::string_view value,
                                  std::string_view fileName) {
    return Modify(section, &key, &value, fileName);
}

BOOL DeletePrivateProfileKey(std::string_view section, std::string_view key, std::string_view fileName) {
    return Modify(section, &key, nullptr, fileName);
}

BOOL DeletePrivateProfileSection(std::string_view section, std::string_view fileName) {
    return Modify(section, nullptr, nullptr, fileName);
}

bool IsFileReadOnly(std::string_view fileName) {
    struct stat st {};
    if (::stat(paths::ToFsPath(fileName).c_str(), &st) != 0) return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

BOOL SetFileReadOnly(std::string_view fileName, bool readOnly) {
    fs::path path = paths::ToFsPath(fileName);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return FALSE;
    mode_t mode = st.st_mode & 07777;
    if (readOnly) {
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    } else {
        // Clearing the attribute gives the owner the write bit back, as on the
        // original, and leaves group and others as they were.
        mode |= S_IWUSR;
    }
    return ::chmod(path.c_str(), mode) == 0 ? TRUE : FALSE;
}
