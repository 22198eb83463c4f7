/*
 * Decides whether a listed file still has to be installed, from what is on disk and the version
 * recorded for it.
 */
#include "UpdateItem.h"

#include "GbkText.h"
#include "OrvekApp.h"
#include "Paths.h"

namespace {

std::string ReplaceAll(std::string text, std::string_view what, std::string_view with) {
    // The search goes on behind the inserted text, so a replacement is never searched again.
    for (std::size_t at = gbk::Find(text, what); at != std::string::npos; at = gbk::Find(text, what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

}  // namespace

bool CUpdateItem::SameVersion(const std::string& recorded, const std::string& listed) {
    std::string a = gbk::ToLower(recorded), b = gbk::ToLower(listed);
    return a == b || COrvekApp::CompareVersionText(a, b) == 0;
}

std::string CUpdateItem::InstalledPath() const {
    if (m_strTargetPath.empty()) return {};
    std::string relative = m_strRelativePath;
    if (m_bZipFile && gbk::Find(relative, ".zip") != std::string::npos)
        relative = ReplaceAll(relative, ".zip", m_bExecute ? ".exe" : "");
    // MakeTargetPath ends the target with the relative path, so cutting that length leaves the
    // program folder and its slash: "/q/a/x.zip" less "a/x.zip" gives "/q/".
    std::string folder = m_strTargetPath.substr(0, m_strTargetPath.size() - m_strRelativePath.size());
    // Our programs carry no ".exe": the mapping finds them under their own names.
    return folder + paths::MapWindowsPath(relative);
}

BOOL CUpdateItem::NeedsInstall(const std::map<std::string, std::string>& versions) {
    const std::string key = gbk::ToLower(m_strFileName);
    m_bNeedsInstall = TRUE;
    // ReadVersionRecord empties the map when it cannot read the record; everything is then
    // installed anew, whatever is on disk.
    if (versions.empty()) return TRUE;
    const std::string path = InstalledPath();
    if (path.empty() || (!paths::FolderExists(path) && !paths::FileExists(path))) return TRUE;
    // A file on disk without a recorded version is installed again.
    auto found = versions.find(key);
    if (found != versions.end() && SameVersion(found->second, m_strFileVersion)) m_bNeedsInstall = FALSE;
    return m_bNeedsInstall;
}
