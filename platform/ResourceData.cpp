/*
 * Reads dialogs, menus, accelerators and strings from .rc text and answers lookups by id. Get
 * builds the one shared object on first use and has LoadFolder pass each file through LoadFile to
 * LoadText. There a Lexer cuts the text into tokens and a Parser fills a temporary set of tables,
 * which is merged into the object's own only if the whole text parses. The Find methods for
 * dialogs, menus and accelerators hand out pointers into these tables, so Clear, or loading the
 * same id again, must not happen while a caller still uses one.
 */
#include "ResourceData.h"

#include "GbkText.h"
#include "Log.h"
#include "Menu.h"
#include "Paths.h"
#include "Wnd.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

// One map per resource kind, so the same id may name a dialog, a menu and a string at once.
// std::map keeps its elements in place when others are added, so pointers from the Find methods
// survive the loading of further ids.
struct CResourceData::Tables {
    std::map<UINT, DialogTemplate> dialogs;
    std::map<UINT, std::vector<MenuItemTemplate>> menus;
    std::map<UINT, std::vector<ACCEL>> accelerators;
    std::map<UINT, std::string> strings;
};

namespace {

// The kind decides which field counts: text for Word and String, value for Number. The line is
// where the token starts, for error messages.
struct Token {
    enum Kind { End, Word, Number, String, Comma } kind = End;
    std::string text;  // words upper-cased; strings GBK with escapes resolved
    long long value = 0;
    int line = 0;
};

// Cuts the text into tokens, one per call of Next. It holds a reference to the text, which must
// outlive it.
class Lexer {
public:
    explicit Lexer(const std::string& text) : m_s(text) {}

    // Returns false only for malformed input, with error set. The end of the text is a success
    // that yields End, and yields it again on each further call.
    bool Next(Token& t, std::string& error) {
        SkipBlanks();
        t = Token{};
        // Taken after the blanks, so it names the token's own line; reading a number may move
        // m_line on past it.
        t.line = m_line;
        if (m_pos >= m_s.size()) return true;
        const char c = m_s[m_pos];
        if (c == ',') {
            ++m_pos;
            t.kind = Token::Comma;
            return true;
        }
        if (c == '"') return ReadString(t, error);
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') return ReadNumber(t, error);
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const std::size_t start = m_pos;
            while (m_pos < m_s.size() &&
                   (std::isalnum(static_cast<unsigned char>(m_s[m_pos])) || m_s[m_pos] == '_'))
                ++m_pos;
            t.kind = Token::Word;
            t.text = m_s.substr(start, m_pos - start);
            for (char& ch : t.text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            return true;
        }
        error = std::string("unexpected character '") + c + "'";
        return false;
    }

private:
    // Also skips // comments. Their line feed is left for the next round, which counts it in
    // m_line.
    void SkipBlanks() {
        while (m_pos < m_s.size()) {
            const char c = m_s[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++m_pos;
            } else if (c == '/' && m_pos + 1 < m_s.size() && m_s[m_pos + 1] == '/') {
                while (m_pos < m_s.size() && m_s[m_pos] != '\n') ++m_pos;
            } else {
                break;
            }
        }
    }

    // Numbers: decimal or 0x hex, optionally joined by '|' (style flags).
    bool ReadNumber(Token& t, std::string& error) {
        // Parts are combined by OR: 0x50000000 | 0x1 gives 0x50000001. In a long long, a style
        // with bit 31 set stays positive until the caller narrows it.
        long long total = 0;
        bool first = true;
        for (;;) {
            bool negative = false;
            if (m_pos < m_s.size() && m_s[m_pos] == '-') {
                negative = true;
                ++m_pos;
            }
            const std::size_t start = m_pos;
            int base = 10;
            if (m_pos + 1 < m_s.size() && m_s[m_pos] == '0' && (m_s[m_pos + 1] == 'x' || m_s[m_pos + 1] == 'X')) {
                base = 16;
                m_pos += 2;
            }
            const std::size_t digits = m_pos;
            while (m_pos < m_s.size() && std::isxdigit(static_cast<unsigned char>(m_s[m_pos]))) {
                if (base == 10 && !std::isdigit(static_cast<unsigned char>(m_s[m_pos]))) break;
                ++m_pos;
            }
            // No digits or more than ten are refused; ten fit a long long even in hex, so
            // std::stoll cannot overflow.
            if (m_pos == digits || m_pos - digits > 10) {
                error = "bad number";
                return false;
            }
            long long v = std::stoll(m_s.substr(digits, m_pos - digits), nullptr, base);
            if (negative) v = -v;
            (void)start;
            total = first ? v : (total | v);
            first = false;
            SkipBlanks();
            if (m_pos < m_s.size() && m_s[m_pos] == '|') {
                ++m_pos;
                SkipBlanks();
                continue;
            }
            break;
        }
        t.kind = Token::Number;
        t.value = total;
        return true;
    }

    bool ReadString(Token& t, std::string& error) {
        ++m_pos;
        std::string utf8;
        for (;;) {
            // A string has to close on the line it starts on; a raw line feed counts as a missing
            // quote.
            if (m_pos >= m_s.size() || m_s[m_pos] == '\n') {
                error = "unterminated string";
                return false;
            }
            const char c = m_s[m_pos++];
            if (c == '"') {
                if (m_pos < m_s.size() && m_s[m_pos] == '"') {  // "" stands for one quote
                    utf8 += '"';
                    ++m_pos;
                    continue;
                }
                break;
            }
            if (c == '\\' && m_pos < m_s.size()) {
                const char e = m_s[m_pos++];
                switch (e) {
                case 'n': utf8 += '\n'; break;
                case 'r': utf8 += '\r'; break;
                case 't': utf8 += '\t'; break;
                case '\\': utf8 += '\\'; break;
                case '"': utf8 += '"'; break;
                default:
                    error = std::string("unknown escape \\") + e;
                    return false;
                }
                continue;
            }
            utf8 += c;
        }
        t.kind = Token::String;
        // Converted only after the scan: in UTF-8 no byte of a multi-byte character equals a quote
        // or backslash, while a GBK trail byte can be a backslash.
        t.text = gbk::FromUtf8(utf8);
        return true;
    }

    const std::string& m_s;
    std::size_t m_pos = 0;
    int m_line = 1;
};

// Recursive-descent parser with one token of lookahead in m_tok. Each grammar method starts with
// m_tok on the first token it may use and, on success, leaves it on the first one it did not
// consume; false means failure, with the reason in m_error. The text and the output tables are
// held by reference and must outlive the parser.
class Parser {
public:
    Parser(const std::string& text, CResourceData::Tables& out) : m_lex(text), m_out(out) {}

    bool Run(std::string& error, int& line) {
        if (!Advance()) return Fail(error, line);
        while (m_tok.kind != Token::End) {
            if (!Statement()) return Fail(error, line);
        }
        return true;
    }

private:
    bool Fail(std::string& error, int& line) {
        error = m_error;
        line = m_tok.line;
        return false;
    }
    bool Advance() { return m_lex.Next(m_tok, m_error); }
    bool Error(const std::string& what) {
        m_error = what;
        return false;
    }
    // The Lexer upper-cases words, so w must be given in upper case. A quoted text with the same
    // letters does not match, because the kind is checked too.
    bool IsWord(const char* w) const { return m_tok.kind == Token::Word && m_tok.text == w; }
    bool ExpectWord(const char* w) {
        if (!IsWord(w)) return Error(std::string("expected ") + w);
        return Advance();
    }
    // Commas are optional separators: one is skipped if present, none is demanded.
    bool SkipComma() {
        if (m_tok.kind == Token::Comma) return Advance();
        return true;
    }
    bool ReadNumber(long long& v) {
        if (m_tok.kind != Token::Number) return Error("expected a number");
        // Copied before Advance, which overwrites m_tok.
        v = m_tok.value;
        return Advance() && SkipComma();
    }
    bool ReadString(std::string& s) {
        if (m_tok.kind != Token::String) return Error("expected a text in quotes");
        s = m_tok.text;
        return Advance() && SkipComma();
    }
    bool Begin() {
        if (IsWord("BEGIN")) return Advance();
        if (m_tok.kind == Token::Word && m_tok.text == "{") return Advance();
        return Error("expected BEGIN");
    }

    // A string table starts with its keyword; the other kinds start with a numeric id followed by
    // the keyword.
    bool Statement() {
        if (IsWord("STRINGTABLE")) {
            if (!Advance() || !Begin()) return false;
            // If END is missing, the loop still stops: ReadNumber refuses the End token.
            while (!IsWord("END")) {
                long long id = 0;
                std::string text;
                if (!ReadNumber(id) || !ReadString(text)) return false;
                m_out.strings[static_cast<UINT>(id)] = text;
            }
            return Advance();
        }
        long long id = 0;
        if (!ReadNumber(id)) return false;
        if (IsWord("MENU") || IsWord("MENUEX")) {
            std::vector<MenuItemTemplate> items;
            if (!Advance() || !MenuBody(items)) return false;
            m_out.menus[static_cast<UINT>(id)] = std::move(items);
            return true;
        }
        if (IsWord("DIALOG") || IsWord("DIALOGEX")) return Dialog(static_cast<UINT>(id));
        if (IsWord("ACCELERATORS")) return Accelerators(static_cast<UINT>(id));
        return Error("expected MENU, DIALOG, ACCELERATORS or STRINGTABLE");
    }

    // Reads one BEGIN to END level and calls itself for each POPUP, so nesting in the text becomes
    // nesting in children.
    bool MenuBody(std::vector<MenuItemTemplate>& items) {
        if (!Begin()) return false;
        while (!IsWord("END")) {
            if (m_tok.kind == Token::End) return Error("menu without END");
            MenuItemTemplate item;
            if (IsWord("POPUP")) {
                if (!Advance() || !ReadString(item.strText) || !MenuFlags(item.nFlags)) return false;
                item.nFlags |= MF_POPUP;
                if (!MenuBody(item.children)) return false;
            } else if (IsWord("MENUITEM")) {
                if (!Advance()) return false;
                if (IsWord("SEPARATOR")) {
                    item.nFlags = MF_SEPARATOR;
                    if (!Advance()) return false;
                } else {
                    long long cmd = 0;
                    if (!ReadString(item.strText) || !ReadNumber(cmd) || !MenuFlags(item.nFlags)) return false;
                    item.nID = static_cast<UINT>(cmd);
                }
            } else {
                return Error("expected POPUP, MENUITEM or END");
            }
            items.push_back(std::move(item));
        }
        return Advance();
    }

    // ORs the flag words into flags. An unknown word is no error here: it stays in m_tok for the
    // caller, which refuses it unless it fits as the next keyword.
    bool MenuFlags(UINT& flags) {
        static const struct {
            const char* name;
            UINT flag;
        } table[] = {{"GRAYED", MF_GRAYED},       {"INACTIVE", MF_DISABLED}, {"CHECKED", MF_CHECKED},
                     {"MENUBARBREAK", MF_MENUBARBREAK}, {"MENUBREAK", MF_MENUBREAK}, {"HELP", MF_HELP}};
        while (m_tok.kind == Token::Word) {
            bool known = false;
            for (const auto& e : table) {
                if (m_tok.text == e.name) {
                    flags |= e.flag;
                    known = true;
                }
            }
            if (!known) return true;  // the next statement's keyword
            if (!Advance() || !SkipComma()) return false;
        }
        return true;
    }

    bool Dialog(UINT id) {
        DialogTemplate dlg;
        dlg.nID = id;
        long long x = 0, y = 0, cx = 0, cy = 0;
        if (!Advance() || !ReadNumber(x) || !ReadNumber(y) || !ReadNumber(cx) || !ReadNumber(cy)) return false;
        dlg.x = static_cast<short>(x);
        dlg.y = static_cast<short>(y);
        dlg.cx = static_cast<short>(cx);
        dlg.cy = static_cast<short>(cy);
        // The clauses may come in any order or be absent; if one is repeated, the last wins.
        for (;;) {
            long long v = 0;
            if (IsWord("STYLE")) {
                if (!Advance() || !ReadNumber(v)) return false;
                dlg.dwStyle = static_cast<DWORD>(v);
            } else if (IsWord("EXSTYLE")) {
                if (!Advance() || !ReadNumber(v)) return false;
                dlg.dwExStyle = static_cast<DWORD>(v);
            } else if (IsWord("CAPTION")) {
                if (!Advance() || !ReadString(dlg.strCaption)) return false;
            } else if (IsWord("FONT")) {
                if (!Advance() || !ReadNumber(v) || !ReadString(dlg.strFaceName)) return false;
                dlg.wPointSize = static_cast<WORD>(v);
                // DIALOGEX adds weight, italic and charset; they change nothing here.
                while (m_tok.kind == Token::Number)
                    if (!ReadNumber(v)) return false;
            } else {
                break;
            }
        }
        if (!Begin()) return false;
        while (!IsWord("END")) {
            if (!IsWord("CONTROL")) return Error("expected CONTROL or END");
            DialogItemTemplate item;
            long long cid = 0, style = 0, ix = 0, iy = 0, icx = 0, icy = 0, ex = 0;
            if (!Advance() || !ReadString(item.strText) || !ReadNumber(cid) || !ReadString(item.strClass) ||
                !ReadNumber(style) || !ReadNumber(ix) || !ReadNumber(iy) || !ReadNumber(icx) || !ReadNumber(icy))
                return false;
            // The extended style is optional. A number here can only be that, because the next
            // item starts with a word.
            if (m_tok.kind == Token::Number && !ReadNumber(ex)) return false;
            // Keeps 16 bits, so an id of -1 becomes 65535.
            item.nID = static_cast<UINT>(cid & 0xFFFF);
            item.dwStyle = static_cast<DWORD>(style);
            item.dwExStyle = static_cast<DWORD>(ex);
            item.x = static_cast<short>(ix);
            item.y = static_cast<short>(iy);
            item.cx = static_cast<short>(icx);
            item.cy = static_cast<short>(icy);
            dlg.items.push_back(std::move(item));
        }
        if (!Advance()) return false;
        m_out.dialogs[id] = std::move(dlg);
        return true;
    }

    // Turns each line into a key, a command and modifier flags. All entries leave here marked
    // FVIRTKEY, which TranslateAccelerator relies on when it compares fVirt as a whole.
    bool Accelerators(UINT id) {
        std::vector<ACCEL> table;
        if (!Advance() || !Begin()) return false;
        while (!IsWord("END")) {
            ACCEL a{};
            long long key = 0, cmd = 0;
            if (m_tok.kind == Token::String) {
                std::string s;
                if (!ReadString(s)) return false;
                if (s.size() == 2 && s[0] == '^') {  // "^C": Control and the letter
                    // "^C" and "^c" both give key 67 with FVIRTKEY and FCONTROL.
                    key = std::toupper(static_cast<unsigned char>(s[1]));
                    a.fVirt = FVIRTKEY | FCONTROL;
                } else if (s.size() == 1) {
                    key = static_cast<unsigned char>(s[0]);
                } else {
                    return Error("bad accelerator key");
                }
            } else if (!ReadNumber(key)) {
                return false;
            }
            if (!ReadNumber(cmd)) return false;
            // END is a word too, so it has to stop the flags explicitly.
            while (m_tok.kind == Token::Word && !IsWord("END")) {
                if (IsWord("VIRTKEY")) a.fVirt |= FVIRTKEY;
                else if (IsWord("ASCII")) {
                } else if (IsWord("SHIFT")) a.fVirt |= FSHIFT;
                else if (IsWord("CONTROL")) a.fVirt |= FCONTROL;
                else if (IsWord("ALT")) a.fVirt |= FALT;
                else if (IsWord("NOINVERT")) {
                } else return Error("bad accelerator flag");
                if (!Advance() || !SkipComma()) return false;
            }
            // A letter given as a text is its key; the virtual-key code of a letter
            // is the upper-case letter.
            if ((a.fVirt & FVIRTKEY) == 0) {
                a.fVirt |= FVIRTKEY;
                // "a" arrives as 97 and becomes 65; digits pass unchanged.
                key = std::toupper(static_cast<int>(key));
            }
            a.key = static_cast<WORD>(key);
            a.cmd = static_cast<WORD>(cmd);
            table.push_back(a);
        }
        if (!Advance()) return false;
        m_out.accelerators[id] = std::move(table);
        return true;
    }

    Lexer m_lex;
    CResourceData::Tables& m_out;
    Token m_tok;
    std::string m_error;
};

}  // namespace

CResourceData::CResourceData() : m_pTables(std::make_unique<Tables>()) {}
// Defaulted here, where Tables is a complete type, as deleting it requires.
CResourceData::~CResourceData() = default;

// The static is initialised once, even if several threads arrive together, and the object is never
// deleted, so it stays usable during program shutdown. The result of LoadFolder is not looked at:
// a missing folder leaves the tables empty, a bad file leaves out its own resources.
CResourceData& CResourceData::Get() {
    static CResourceData* data = [] {
        auto* d = new CResourceData;
        d->LoadFolder(paths::Join(paths::ProgramFolder(), "resources"));
        return d;
    }();
    return *data;
}

// Triggers the load early. The folder is checked first because Get loads it only once: called
// before the folder exists, Get would leave later callers with empty tables.
void CResourceData::ReadAhead() {
    std::error_code ec;
    if (std::filesystem::is_directory(paths::ToFsPath(paths::Join(paths::ProgramFolder(), "resources")), ec)) Get();
}

BOOL CResourceData::LoadText(const std::string& utf8Text, const std::string& name) {
    Tables parsed;
    Parser parser(utf8Text, parsed);
    std::string error;
    int line = 0;
    if (!parser.Run(error, line)) {
        CLog::LogString(0, StrFormat("CResourceData::LoadText %s line %d: %s", name.c_str(), line, error.c_str()));
        return FALSE;
    }
    // An id already present is replaced as a whole, so the text loaded last wins.
    for (auto& [id, v] : parsed.dialogs) m_pTables->dialogs[id] = std::move(v);
    for (auto& [id, v] : parsed.menus) m_pTables->menus[id] = std::move(v);
    for (auto& [id, v] : parsed.accelerators) m_pTables->accelerators[id] = std::move(v);
    for (auto& [id, v] : parsed.strings) m_pTables->strings[id] = std::move(v);
    return TRUE;
}

BOOL CResourceData::LoadFile(const std::string& path) {
    std::ifstream in(paths::ToFsPath(path), std::ios::binary);
    if (!in) {
        CLog::LogString(0, StrFormat("CResourceData::LoadFile cannot open %s", path.c_str()));
        return FALSE;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // Drops the UTF-8 byte order mark, whose first byte the Lexer would refuse as an unexpected
    // character.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    return LoadText(text, path);
}

// Loads the .rc files directly inside the folder, not those in subfolders. A file that fails makes
// the result FALSE, but the rest are still loaded.
BOOL CResourceData::LoadFolder(const std::string& folder) {
    std::error_code ec;
    const auto fsFolder = paths::ToFsPath(folder);
    if (!std::filesystem::is_directory(fsFolder, ec)) {
        CLog::LogString(0, StrFormat("CResourceData::LoadFolder no folder %s", folder.c_str()));
        return FALSE;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(fsFolder, ec)) {
        if (entry.is_regular_file(ec) && entry.path().extension() == ".rc") files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting settles which file wins when two define the same id:
    // b.rc replaces a.rc.
    std::sort(files.begin(), files.end());
    BOOL ok = TRUE;
    for (const auto& f : files) {
        if (!LoadFile(gbk::FromUtf8(f.string()))) ok = FALSE;
    }
    return ok;
}

void CResourceData::Clear() { *m_pTables = Tables{}; }

const DialogTemplate* CResourceData::FindDialog(UINT nID) const {
    auto it = m_pTables->dialogs.find(nID);
    return it == m_pTables->dialogs.end() ? nullptr : &it->second;
}

const std::vector<MenuItemTemplate>* CResourceData::FindMenu(UINT nID) const {
    auto it = m_pTables->menus.find(nID);
    return it == m_pTables->menus.end() ? nullptr : &it->second;
}

const std::vector<ACCEL>* CResourceData::FindAccelerators(UINT nID) const {
    auto it = m_pTables->accelerators.find(nID);
    return it == m_pTables->accelerators.end() ? nullptr : &it->second;
}

// On an unknown id, text is left untouched.
BOOL CResourceData::FindString(UINT nID, std::string& text) const {
    auto it = m_pTables->strings.find(nID);
    if (it == m_pTables->strings.end()) return FALSE;
    text = it->second;
    return TRUE;
}

// Returns the bytes copied without the final zero, or 0 for an unknown id, in which case the
// buffer is emptied. A null buffer or a size below 1 returns before anything is written.
int LoadString(UINT nID, LPTSTR lpBuffer, int nBufferMax) {
    if (lpBuffer == nullptr || nBufferMax <= 0) return 0;
    std::string text;
    if (!CResourceData::Get().FindString(nID, text)) {
        lpBuffer[0] = '\0';
        return 0;
    }
    // One byte is kept back for the final zero: a buffer of 10 leaves 9 for the text.
    const std::size_t n = gbk::CutLength(text, static_cast<std::size_t>(nBufferMax - 1));
    std::memcpy(lpBuffer, text.data(), n);
    lpBuffer[n] = '\0';
    return static_cast<int>(n);
}

std::string AfxLoadString(UINT nID) {
    std::string text;
    CResourceData::Get().FindString(nID, text);
    return text;
}

// The handle is the id itself, so it owns nothing and needs no release; TranslateAccelerator turns
// it back and looks the table up again for each key.
HACCEL LoadAccelerators(UINT nID) {
    if (CResourceData::Get().FindAccelerators(nID) == nullptr) {
        CLog::LogString(0, StrFormat("CResourceData LoadAccelerators no table %u", nID));
        return nullptr;
    }
    return reinterpret_cast<HACCEL>(static_cast<std::uintptr_t>(nID));
}

int TranslateAccelerator(HWND hWnd, HACCEL hAccel, MSG* pMsg) {
    if (hAccel == nullptr || pMsg == nullptr) return 0;
    // Keys pressed with Alt arrive as WM_SYSKEYDOWN, so both messages are needed.
    if (pMsg->message != WM_KEYDOWN && pMsg->message != WM_SYSKEYDOWN) return 0;
    const auto* table = CResourceData::Get().FindAccelerators(
        static_cast<UINT>(reinterpret_cast<std::uintptr_t>(hAccel)));
    if (table == nullptr) return 0;
    // Starts from FVIRTKEY because the parser sets it on every entry. The comparison below is
    // exact: with Ctrl+Shift+C held, an entry for Ctrl+C does not match.
    BYTE state = FVIRTKEY;
    if (GetKeyState(VK_SHIFT) < 0) state |= FSHIFT;
    if (GetKeyState(VK_CONTROL) < 0) state |= FCONTROL;
    if (GetKeyState(VK_MENU) < 0) state |= FALT;
    for (const ACCEL& a : *table) {
        if (a.key == pMsg->wParam && a.fVirt == state) {
            // The key is taken; a disabled window (the owner of a modal window) gets no command.
            const CWnd* target = CWnd::FromHandle(hWnd);
            // The 1 in the high word tells the receiver that the command came from an accelerator,
            // as Win32 defines it.
            if (target == nullptr || target->IsWindowEnabled())
                ::SendMessage(hWnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
            return 1;
        }
    }
    return 0;
}
