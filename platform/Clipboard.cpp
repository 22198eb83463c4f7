/*
 * Moves plain text between GBK strings and Qt's clipboard, converting encoding and line ends at
 * the boundary. Each call fetches the board anew through one helper, which gives null when no
 * application object exists.
 */
#include "Clipboard.h"

#include "GbkText.h"
#include "Log.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace {

QClipboard* Board() {
    if (QApplication::instance() == nullptr) {
        CLog::LogString(0, "CClipboard no application object");
        return nullptr;
    }
    return QApplication::clipboard();
}

}  // namespace

BOOL CClipboard::SetText(const std::string& gbkText) {
    QClipboard* board = Board();
    if (board == nullptr) return FALSE;
    QString text = QString::fromUtf8(gbk::ToUtf8(gbkText));
    text.replace("\r\n", "\n");
    board->setText(text);
    return TRUE;
}

BOOL CClipboard::GetText(std::string& gbkText) {
    // Emptied first, so a FALSE return leaves no old text behind.
    gbkText.clear();
    QClipboard* board = Board();
    if (board == nullptr) return FALSE;
    const QMimeData* mime = board->mimeData();
    if (mime == nullptr || !mime->hasText()) return FALSE;
    QString text = board->text();
    // CR LF is folded to LF first; otherwise text that already has CR LF would leave the next step
    // as CR CR LF.
    text.replace("\r\n", "\n");
    text.replace("\n", "\r\n");
    gbkText = gbk::FromUtf8(text.toUtf8().toStdString());
    return TRUE;
}

BOOL CClipboard::HasText() {
    QClipboard* board = Board();
    const QMimeData* mime = board != nullptr ? board->mimeData() : nullptr;
    return mime != nullptr && mime->hasText() ? TRUE : FALSE;
}

void CClipboard::Empty() {
    if (QClipboard* board = Board()) board->clear();
}
