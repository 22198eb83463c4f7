/*
 * Lets the user pick a font, and with CF_EFFECTS one of sixteen colours, in a modal Qt dialog
 * built around an embedded font chooser. The constructor copies the caller's LOGFONT; DoModal
 * turns that copy into a QFont, runs the dialog and, once accepted, writes the choice back into
 * m_lf and m_cf. Pixel heights and point sizes are converted with the same dots per inch in both
 * directions.
 */
#include "FontDialog.h"

#include "DC.h"
#include "GdiObjects.h"
#include "WinMessages.h"
#include "qt/CtrlSupport.h"
#include "qt/WndPrivate.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

const COLORREF CFontDialog::kColours[16] = {
    RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0), RGB(0, 0, 128),   RGB(128, 0, 128),
    RGB(0, 128, 128), RGB(128, 128, 128), RGB(192, 192, 192), RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0),
    RGB(0, 0, 255),   RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

namespace {

// Paired with kColours by index, so both tables must keep the same order.
const char* const kColourNames[16] = {"黑色", "褐红色", "绿色", "橄榄色", "藏青色", "紫色", "深青色", "灰色",
                                      "银色", "红色",   "酸橙色", "黄色",   "蓝色",   "紫红色", "水绿色", "白色"};

int ScreenPixelsPerInch() {
    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr)) return 96;
    const int dpi = dc.GetDeviceCaps(LOGPIXELSY);
    return dpi > 0 ? dpi : 96;
}

}  // namespace

// The result lands in this object's m_lf, reached through m_cf.lpLogFont as well; the caller's
// structure is not written to.
CFontDialog::CFontDialog(LPLOGFONT lplfInitial, DWORD dwFlags, CDC*, CWnd* pParentWnd) : m_pParent(pParentWnd) {
    m_cf.Flags = dwFlags;
    m_cf.lpLogFont = &m_lf;
    if (lplfInitial != nullptr) {
        m_lf = *lplfInitial;
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    }
}

// strnlen bounds the read, since a face that fills the whole array has no terminator.
std::string CFontDialog::GetFaceName() const { return std::string(m_lf.lfFaceName, strnlen(m_lf.lfFaceName, LF_FACESIZE)); }

int CFontDialog::DoModal() {
    const int dpi = ScreenPixelsPerInch();
    const std::string initialFace = GetFaceName();
    QFont initial;
    // With neither a face nor a height given, the chooser starts from Qt's default font.
    if ((m_cf.Flags & CF_INITTOLOGFONTSTRUCT) != 0 && (!initialFace.empty() || m_lf.lfHeight != 0)) {
        if (!initialFace.empty()) initial.setFamily(QString::fromUtf8(MapFontFace(initialFace)));
        const int pixels = m_lf.lfHeight < 0 ? -m_lf.lfHeight : m_lf.lfHeight;
        // The sign of lfHeight is dropped: -16 at 96 dpi gives 16 * 72 / 96 = 12 points.
        if (pixels > 0) initial.setPointSizeF(std::max(1.0, pixels * 72.0 / dpi));
        initial.setWeight(static_cast<QFont::Weight>(m_lf.lfWeight <= 0 ? FW_NORMAL : std::clamp<int>(m_lf.lfWeight, 100, 900)));
        initial.setItalic(m_lf.lfItalic != 0);
        initial.setUnderline(m_lf.lfUnderline != 0);
        initial.setStrikeOut(m_lf.lfStrikeOut != 0);
    }

    ModalOwnerLock lock(CWnd::GetSafeOwner(m_pParent));
    QDialog dialog(m_pParent != nullptr ? WidgetOf(m_pParent) : nullptr);
    dialog.setObjectName("CFontDialog");
    dialog.setWindowTitle(ctrl::ToQ("字体"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* chooser = new QFontDialog(&dialog);
    // A QFontDialog is a window by default; the Widget flag lets it sit in the layout as a plain
    // child.
    chooser->setWindowFlags(Qt::Widget);
    chooser->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog |
                        QFontDialog::ScalableFonts | QFontDialog::NonScalableFonts);
    chooser->setCurrentFont(initial);
    layout->addWidget(chooser);
    QComboBox* colours = nullptr;
    if ((m_cf.Flags & CF_EFFECTS) != 0) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(ctrl::ToQ("颜色(&C):"), &dialog);
        colours = new QComboBox(&dialog);
        colours->setObjectName("colour");
        label->setBuddy(colours);
        // A colour outside the sixteen leaves entry 0, black, selected.
        int current = 0;
        for (int i = 0; i < 16; ++i) {
            QPixmap swatch(16, 12);
            swatch.fill(QColor(GetRValue(kColours[i]), GetGValue(kColours[i]), GetBValue(kColours[i])));
            colours->addItem(QIcon(swatch), ctrl::ToQ(kColourNames[i]));
            if (kColours[i] == m_cf.rgbColors) current = i;
        }
        colours->setCurrentIndex(current);
        row->addWidget(label);
        row->addWidget(colours, 1);
        layout->addLayout(row);
    }
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(ctrl::ToQ("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(ctrl::ToQ("取消"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    ModalOwnerLock::Admit(&dialog);
    // Cancelling returns before m_lf or m_cf is touched.
    if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
    const QFont chosen = chooser->currentFont();
    // The family the initial face maps to keeps the face's own name.
    std::string face = ctrl::FromQ(chosen.family());
    if (!initialFace.empty() && chosen.family() == QString::fromUtf8(MapFontFace(initialFace))) face = initialFace;
    // copy appends no terminator; the zeroed array and the limit of LF_FACESIZE - 1 provide it.
    std::memset(m_lf.lfFaceName, 0, LF_FACESIZE);
    face.copy(m_lf.lfFaceName, std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
    // pointSizeF is -1 for a font sized in pixels, hence the conversion from pixelSize.
    const double points = chosen.pointSizeF() > 0 ? chosen.pointSizeF() : chosen.pixelSize() * 72.0 / dpi;
    m_cf.iPointSize = static_cast<int>(points * 10 + 0.5);
    // iPointSize is in tenths of a point, so 12 points give 120 and -(120 * 96 / 720) = -16 at 96
    // dpi.
    m_lf.lfHeight = -MulDiv(m_cf.iPointSize, dpi, 720);
    m_lf.lfWidth = 0;
    // Weights collapse to two: an initial 500 comes back as FW_NORMAL, 600 and above as FW_BOLD.
    m_lf.lfWeight = chosen.weight() >= QFont::DemiBold ? FW_BOLD : FW_NORMAL;
    m_lf.lfItalic = chosen.italic() ? 1 : 0;
    m_lf.lfUnderline = chosen.underline() ? 1 : 0;
    m_lf.lfStrikeOut = chosen.strikeOut() ? 1 : 0;
    // Without CF_EFFECTS there is no colour list and rgbColors keeps its value.
    if (colours != nullptr) m_cf.rgbColors = kColours[std::clamp(colours->currentIndex(), 0, 15)];
    return IDOK;
}
