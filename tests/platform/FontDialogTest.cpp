// The font chooser, driven through its own widgets: it opens on the font and colour
// given, and the choice comes back as a LOGFONT (character height in pixels at the
// screen's pixels per inch), a size in tenths of a point and a colour; Cancel keeps
// what was given.
#include "FontDialog.h"
#include "GdiObjects.h"
#include "UiTestSupport.h"
#include "WinMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

void LetModalLoopsRun() {
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

void WhenChooserShows(std::function<void(QDialog*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->objectName() != "CFontDialog") return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

LOGFONT Face(const char* face, int height) {
    LOGFONT lf{};
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    return lf;
}

}  // namespace

TEST(FontDialog, OpensOnTheGivenFontAndAnswersTheChoice) {
    EnsureUi();
    LetModalLoopsRun();
    LOGFONT initial = Face("宋体", -16);
    CFontDialog dlg(&initial, CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT);
    dlg.m_cf.rgbColors = RGB(255, 0, 0);
    double shownPoints = 0;
    int shownColour = -1;
    bool boldTaken = false;
    WhenChooserShows([&](QDialog* d) {
        auto* chooser = d->findChild<QFontDialog*>();
        auto* colours = d->findChild<QComboBox*>("colour");
        if (!chooser || !colours) return d->reject();
        QFont font = chooser->currentFont();
        shownPoints = font.pointSizeF();
        shownColour = colours->currentIndex();
        font.setPointSize(16);
        font.setBold(true);
        font.setUnderline(true);
        chooser->setCurrentFont(font);
        // A family without a bold face stays regular.
        boldTaken = chooser->currentFont().weight() >= QFont::DemiBold;
        colours->setCurrentIndex(12);
        d->accept();
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_DOUBLE_EQ(shownPoints, 12.0);  // 16 pixels at 96 per inch
    EXPECT_EQ(shownColour, 9);            // red
    LOGFONT chosen{};
    dlg.GetCurrentFont(&chosen);
    EXPECT_EQ(dlg.GetSize(), 160);
    EXPECT_EQ(chosen.lfHeight, -21);
    EXPECT_EQ(chosen.lfWeight, boldTaken ? FW_BOLD : FW_NORMAL);
    EXPECT_EQ(chosen.lfUnderline, 1);
    EXPECT_EQ(chosen.lfItalic, 0);
    EXPECT_EQ(dlg.GetColor(), RGB(0, 0, 255));
    // The family the face stands for keeps the face's own name.
    EXPECT_EQ(dlg.GetFaceName(), "宋体");

    // Cancel: the font and colour given stay.
    CFontDialog cancelled(&initial, CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT);
    cancelled.m_cf.rgbColors = RGB(0, 128, 0);
    WhenChooserShows([](QDialog* d) { d->reject(); });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.GetFaceName(), "宋体");
    EXPECT_EQ(cancelled.m_lf.lfHeight, -16);
    EXPECT_EQ(cancelled.GetColor(), RGB(0, 128, 0));

    // Without effects there is no colour to choose.
    CFontDialog plain(&initial, CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT);
    bool hadColours = true;
    WhenChooserShows([&](QDialog* d) {
        hadColours = d->findChild<QComboBox*>("colour") != nullptr;
        d->accept();
    });
    EXPECT_EQ(plain.DoModal(), IDOK);
    EXPECT_FALSE(hadColours);
}

// Qt's own dialogs speak the interface's language, whatever the locale.
TEST(FontDialog, QtsOwnTextsAreChinese) {
    EnsureUi();
    LetModalLoopsRun();
    LOGFONT initial = Face("宋体", -16);
    CFontDialog dlg(&initial, CF_SCREENFONTS);
    QStringList buttons, labels;
    WhenChooserShows([&](QDialog* d) {
        for (auto* b : d->findChildren<QPushButton*>()) buttons << b->text();
        for (auto* l : d->findChildren<QLabel*>()) labels << l->text();
        d->reject();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(buttons.contains(QString::fromUtf8(u8"取消"))) << buttons.join('|').toStdString();
    EXPECT_FALSE(buttons.contains("Cancel")) << buttons.join('|').toStdString();
    EXPECT_TRUE(labels.contains(QString::fromUtf8(u8"字体(&F)"))) << labels.join('|').toStdString();
}
