#include "XmlInput.h"

#include "Paths.h"

#include <tinyxml.h>

#include <fstream>
#include <iterator>

std::string CXmlInput::Padded(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + kPadding);
    text.append(bytes);
    text.append(kPadding, '\0');
    return text;
}

bool CXmlInput::Parse(TiXmlDocument& document, std::string_view bytes) {
    const std::string text = Padded(bytes);
    document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    return !document.Error();
}

bool CXmlInput::LoadFile(TiXmlDocument& document, const std::string& gbkPath) {
    document.Clear();
    document.ClearError();
    document.SetValue(paths::ToFsPath(gbkPath).string());
    std::ifstream in(paths::ToFsPath(gbkPath), std::ios::binary);
    if (!in) {
        document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        document.SetError(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    // TinyXML's own file reader hands the parser "\n" for "\r\n" and for a lone "\r".
    std::string folded;
    folded.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            folded += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            folded += bytes[i];
        }
    }
    return Parse(document, folded);
}
