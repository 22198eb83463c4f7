/*
 * Puts the edit control's messages and notifications on top of a Qt text widget: a QPlainTextEdit
 * with ES_MULTILINE, else a QLineEdit. Most of the setters and getters send the control a message,
 * and DefWindowProc carries it out on whichever widget is there. In the other direction, Qt
 * signals and the focus filter become EN_ notifications to the parent. The text limit is only
 * stored by its message; the signal handlers set up in Create apply it through KeptLength when the
 * text changes.
 */
#include "Edit.h"

#include "Log.h"
#include "qt/CtrlSupport.h"
#include "qt/WndPrivate.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextCursor>

IMPLEMENT_DYNAMIC(CEdit, CWnd)

namespace {

// Focus reports of the inner widget, as EN_SETFOCUS / EN_KILLFOCUS.
class FocusWatch : public QObject {
public:
    // Owned by the widget it watches, so it goes with it.
    FocusWatch(CEdit* edit, QObject* widget) : QObject(widget), m_edit(edit) {}

protected:
    // Only Ctrl+Enter in a multi-line edit is swallowed, even when the edit is read-only and
    // nothing is inserted. Other events return false, so the widget still handles them after the
    // parent has been told of a focus change.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            // Qt's text field ignores Ctrl+Enter; the original's multi-line edits
            // start a new line with it.
            auto* key = static_cast<QKeyEvent*>(e);
            auto* multi = qobject_cast<QPlainTextEdit*>(o);
            if (multi != nullptr && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & Qt::ControlModifier) != 0) {
                if (!multi->isReadOnly()) {
                    QTextCursor cursor = multi->textCursor();
                    cursor.insertBlock();
                    multi->setTextCursor(cursor);
                }
                return true;
            }
        }
        if (e->type() == QEvent::FocusIn) ctrl::NotifyParent(m_edit, EN_SETFOCUS);
        else if (e->type() == QEvent::FocusOut) ctrl::NotifyParent(m_edit, EN_KILLFOCUS);
        return false;
    }

private:
    CEdit* m_edit;
};

}  // namespace

CEdit::CEdit() = default;
CEdit::~CEdit() = default;

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    QWidget* w = nullptr;
    if ((dwStyle & ES_MULTILINE) != 0) {
        auto* e = new QPlainTextEdit;
        e->setReadOnly((dwStyle & ES_READONLY) != 0);
        e->setLineWrapMode((dwStyle & ES_AUTOHSCROLL) != 0 ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        // This signal also follows setPlainText, so text set by WM_SETTEXT is held to the limit
        // too. The limit is measured on the CR LF form, where a line end takes two characters.
        QObject::connect(e, &QPlainTextEdit::textChanged, e, [this, e] {
            const std::string text = ctrl::FromQ(e->toPlainText().replace("\n", "\r\n"));
            std::size_t keep = KeptLength(text);
            if (keep < text.size()) {
                // With "ab", CR, LF, "c" and a kept length of 3, the cut would fall after the CR,
                // so it moves back to 2 and leaves "ab".
                if (keep > 0 && text[keep - 1] == '\r') --keep;  // a line end is not cut in two
                ctrl::NotifyParent(this, EN_MAXTEXT);
                // Without the blocker, setPlainText would emit textChanged again and run this
                // handler inside itself.
                QSignalBlocker block(e);
                e->setPlainText(ctrl::ToQ(text.substr(0, keep)).replace("\r\n", "\n"));
                e->moveCursor(QTextCursor::End);
            }
            ctrl::NotifyParent(this, EN_CHANGE);
        });
        w = e;
    } else {
        auto* e = new QLineEdit;
        e->setReadOnly((dwStyle & ES_READONLY) != 0);
        if ((dwStyle & ES_PASSWORD) != 0) e->setEchoMode(QLineEdit::Password);
        // The star accepts empty text as well, so the field can be cleared.
        if ((dwStyle & ES_NUMBER) != 0)
            e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
        // ES_CENTER wins when ES_RIGHT is set too.
        e->setAlignment((dwStyle & ES_CENTER) != 0  ? Qt::AlignHCenter
                        : (dwStyle & ES_RIGHT) != 0 ? Qt::AlignRight
                                                    : Qt::AlignLeft);
        e->setFrame((dwStyle & WS_BORDER) != 0);
        // Qt does not emit textEdited for setText, so text the program sets by WM_SETTEXT is not
        // cut here, unlike in the multi-line edit.
        QObject::connect(e, &QLineEdit::textEdited, e, [this, e](const QString& t) {
            const std::string text = ctrl::FromQ(t);
            if (const std::size_t keep = KeptLength(text); keep < text.size()) {
                ctrl::NotifyParent(this, EN_MAXTEXT);
                QSignalBlocker block(e);
                e->setText(ctrl::ToQ(text.substr(0, keep)));
            }
        });
        QObject::connect(e, &QLineEdit::textChanged, e, [this] { ctrl::NotifyParent(this, EN_CHANGE); });
        w = e;
    }
    w->installEventFilter(new FocusWatch(this, w));
    return CreateOverNativeWidget(w, 0, "", dwStyle, rect, pParentWnd, nID);
}

// The same stored number serves both kinds of limit, and m_bLimitChars says how KeptLength
// measures it. The message itself leaves that flag alone, so each setter has to set it.
void CEdit::SetLimitText(UINT nMax) {
    m_bLimitChars = false;
    SendMessage(EM_SETLIMITTEXT, nMax);
}
void CEdit::SetLimitChars(UINT nMax) {
    SendMessage(EM_SETLIMITTEXT, nMax);
    m_bLimitChars = true;
}
// Answers how much of the front of the text may stay, as a length in the encoded string; callers
// compare it with text.size() to see whether to cut. A limit of 0 keeps everything.
std::size_t CEdit::KeptLength(const std::string& text) const {
    if (m_nLimit == 0) return text.size();
    return m_bLimitChars ? gbk::CharsLength(text, m_nLimit) : gbk::CutLength(text, m_nLimit);
}
UINT CEdit::GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
void CEdit::SetSel(int nStartChar, int nEndChar, BOOL) {
    SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), static_cast<LPARAM>(nEndChar));
}
// Both positions come back packed into one result, 16 bits each, so they are exact only up to
// 65535.
void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
    const LRESULT r = SendMessage(EM_GETSEL);
    nStartChar = LOWORD(static_cast<std::uintptr_t>(r));
    nEndChar = HIWORD(static_cast<std::uintptr_t>(r));
}
void CEdit::ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo) {
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), reinterpret_cast<LPARAM>(lpszNewText));
}
BOOL CEdit::SetReadOnly(BOOL bReadOnly) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, bReadOnly)); }
// The cast keeps a char above 0x7F from being sign-extended into a huge WPARAM.
void CEdit::SetPasswordChar(char ch) { SendMessage(EM_SETPASSWORDCHAR, static_cast<unsigned char>(ch)); }

// At most one of line and multi is set, and both are null when there is no widget of either kind,
// so each use is guarded.
LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    QWidget* w = WidgetOf(this);
    auto* line = qobject_cast<QLineEdit*>(w);
    auto* multi = qobject_cast<QPlainTextEdit*>(w);
    switch (message) {
    case WM_SETTEXT: {
        const QString text = ctrl::ToQ(reinterpret_cast<LPCTSTR>(lParam));
        if (line != nullptr) line->setText(text);
        else if (multi != nullptr) multi->setPlainText(text);
        return TRUE;
    }
    // The length is answered from the same CR LF text as the content, so the two agree on line
    // ends.
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        std::string text;
        if (line != nullptr) text = ctrl::FromQ(line->text());
        else if (multi != nullptr) {
            // Lines end with CR LF in the original's edits.
            text = ctrl::FromQ(multi->toPlainText().replace("\n", "\r\n"));
        }
        return ctrl::AnswerText(text, message, wParam, lParam);
    }
    case EM_SETLIMITTEXT: m_nLimit = static_cast<UINT>(wParam); return 0;
    // A stored 0 means no limit and is reported as a very large number rather than as 0.
    case EM_GETLIMITTEXT: return m_nLimit == 0 ? 0x7FFFFFFE : m_nLimit;
    case EM_SETREADONLY:
        if (line != nullptr) line->setReadOnly(wParam != 0);
        if (multi != nullptr) multi->setReadOnly(wParam != 0);
        // The style bit follows the widget: one argument removes ES_READONLY or the other adds it,
        // and the unused one is 0.
        ModifyStyle(wParam != 0 ? 0 : ES_READONLY, wParam != 0 ? ES_READONLY : 0);
        return TRUE;
    case EM_SETPASSWORDCHAR:
        if (line != nullptr) line->setEchoMode(wParam != 0 ? QLineEdit::Password : QLineEdit::Normal);
        return 0;
    case EM_SETSEL: {
        int start = static_cast<int>(static_cast<std::intptr_t>(wParam));
        int end = static_cast<int>(lParam);
        if (line != nullptr) {
            const int len = static_cast<int>(line->text().size());
            if (start < 0) {  // -1 removes the selection
                line->deselect();
                return 0;
            }
            // An end of -1 means the end of the text. Qt wants a length, so with five characters a
            // selection from 2 to -1 becomes setSelection(2, 3).
            if (end < 0 || end > len) end = len;
            line->setSelection(start, end - start);
        } else if (multi != nullptr) {
            QTextCursor c = multi->textCursor();
            const int len = static_cast<int>(multi->toPlainText().size());
            // A negative start collapses the selection onto the cursor. It must be handled before
            // the end is checked, as it replaces the end too.
            if (start < 0) start = end = c.position();
            if (end < 0 || end > len) end = len;
            // The first setPosition drops the old anchor and sets the new one; the second moves
            // only the cursor, which makes the selection.
            c.setPosition(std::min(start, len));
            c.setPosition(end, QTextCursor::KeepAnchor);
            multi->setTextCursor(c);
        }
        return 0;
    }
    case EM_GETSEL: {
        int start = 0, end = 0;
        if (line != nullptr) {
            // With nothing selected, Qt's selectionStart is -1, so the cursor position serves as
            // both start and end.
            start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
            end = line->hasSelectedText() ? line->selectionEnd() : start;
        } else if (multi != nullptr) {
            start = multi->textCursor().selectionStart();
            end = multi->textCursor().selectionEnd();
        }
        return static_cast<LRESULT>(MAKEWPARAM(start, end));
    }
    // The selected text is replaced; with no selection, the new text goes in at the cursor.
    case EM_REPLACESEL: {
        const QString text = ctrl::ToQ(reinterpret_cast<LPCTSTR>(lParam));
        if (line != nullptr) line->insert(text);
        else if (multi != nullptr) multi->insertPlainText(text);
        return 0;
    }
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
