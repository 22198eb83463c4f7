#include "FileDialog.h"

#include "GbkText.h"
#include "Log.h"
#include "WinMessages.h"
#include "qt/WndPrivate.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStringList>

namespace {

QString ToQ(const std::string& s) { return QString::fromUtf8(gbk::ToUtf8(s)); }
std::string FromQ(const QString& s) { return gbk::FromUtf8(s.toUtf8().toStdString()); }

// "Text (*.txt)|*.txt|All|*.*||" becomes Qt's "Text (*.txt);;All (*.*)".
QString QtFilter(const std::string& filter) {
    const std::vector<std::string> parts = gbk::Split(filter, '|');
    QStringList out;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break;
        QString patterns = ToQ(parts[i + 1]);
        patterns.replace(';', ' ');
        out << ToQ(parts[i]) + " (" + patterns + ")";
    }
    return out.join(";;");
}

// The list's kind, size and date columns in the interface's language: Qt's file
// model writes sizes and dates in the system's locale (English on most machines)
// and names a folder by a text its Chinese translation lacks.
class FileListTexts : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        const QModelIndex source = mapToSource(index);
        if (role != Qt::DisplayRole || files == nullptr || !source.isValid())
            return QIdentityProxyModel::data(index, role);
        const QLocale locale;  // the interface's, set at start
        switch (index.column()) {
        case 1: return files->isDir(source) ? QString() : locale.formattedDataSize(files->size(source));
        case 2: if (files->isDir(source)) return QStringLiteral("文件夹"); break;
        case 3: return locale.toString(files->lastModified(source), QLocale::ShortFormat);
        default: break;
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Runs the Qt file dialog modally over the owner the parent stands for, which takes
// no input meanwhile; answers the path chosen, empty when cancelled.
QString RunFileDialog(CWnd* pParent, const QString& title, const QString& start, const QString& filter,
                      QFileDialog::FileMode mode, QFileDialog::AcceptMode accept, QFileDialog::Options options) {
    ModalOwnerLock lock(CWnd::GetSafeOwner(pParent));
    QFileDialog dialog(pParent != nullptr ? WidgetOf(pParent) : nullptr, title, start, filter);
    dialog.setOptions(options);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    dialog.setProxyModel(new FileListTexts(&dialog));
    ModalOwnerLock::Admit(&dialog);
    if (dialog.exec() != QDialog::Accepted) return QString();
    return dialog.selectedFiles().value(0);
}

}  // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt, const char* lpszFileName, DWORD,
                         const char* lpszFilter, CWnd* pParentWnd)
    : m_bOpen(bOpenFileDialog),
      m_strDefExt(lpszDefExt ? lpszDefExt : ""),
      m_strPath(lpszFileName ? lpszFileName : ""),
      m_strFilter(lpszFilter ? lpszFilter : ""),
      m_pParent(pParentWnd) {}

int CFileDialog::DoModal() {
    QString start = ToQ(m_strInitialDir);
    if (!m_strPath.empty()) start = start.isEmpty() ? ToQ(m_strPath) : start + "/" + ToQ(m_strPath);
    const QString title = ToQ(m_strTitle);
    const QString filter = QtFilter(m_strFilter);
    // A filter is shown by its name alone, as written: names usually carry their
    // patterns already ("Track (*.trk)"), and Qt would show them a second time.
    const QFileDialog::Options options = QFileDialog::HideNameFilterDetails;
    QString chosen = RunFileDialog(m_pParent, title, start, filter,
                                   m_bOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile,
                                   m_bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave, options);
    if (chosen.isEmpty()) return IDCANCEL;
    if (!m_bOpen && !m_strDefExt.empty() && !chosen.section('/', -1).contains('.'))
        chosen += "." + ToQ(m_strDefExt);
    m_strPath = FromQ(chosen);
    return IDOK;
}

std::string CFileDialog::GetFileName() const {
    const std::size_t slash = m_strPath.find_last_of('/');
    return slash == std::string::npos ? m_strPath : m_strPath.substr(slash + 1);
}

std::string CFileDialog::GetFileExt() const {
    const std::string name = GetFileName();
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

BOOL BrowseForFolder(CWnd* pOwner, const char* lpszTitle, const char* lpszInitial, std::string& strFolder) {
    std::string initial = lpszInitial ? lpszInitial : "";
    if (!initial.empty() && (initial.back() == '\\' || initial.back() == '/')) initial.pop_back();
    const QString chosen = RunFileDialog(pOwner, ToQ(lpszTitle ? lpszTitle : ""), ToQ(initial), QString(),
                                         QFileDialog::Directory, QFileDialog::AcceptOpen, QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) return FALSE;
    strFolder = FromQ(chosen);
    if (strFolder.empty() || strFolder.back() != '/') strFolder += '/';
    return TRUE;
}
