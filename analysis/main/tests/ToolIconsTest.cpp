// The tool bar's own icons: the pictures drawn when the program is built
// are the SVG files as the program draws them, and a button shows them at
// the bar's size and draws other sizes from the file.
#include "analysis/main/SvgIconImage.h"
#include "analysis/main/testing/VelmoraInTempDir.h"

#include <QAction>
#include <QDir>
#include <QIcon>
#include <gtest/gtest.h>

namespace {

QImage Premultiplied(const QImage& img) {
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(ToolIcons, EveryIconIsBakedAsTheProgramDrawsItsFile) {
    const QStringList files = QDir(QStringLiteral(":/velmora/icons")).entryList({QStringLiteral("*.svg")});
    ASSERT_EQ(files.size(), 17);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QString name = file.chopped(4);
        const velmora::BakedIcon* baked = velmora::FindBakedIcon(name.toStdString(), 24);
        ASSERT_NE(baked, nullptr);
        const QImage drawn = velmora::DrawSvgIcon(QStringLiteral(":/velmora/icons/") + file, QSize(24, 24));
        ASSERT_FALSE(drawn.isNull());
        EXPECT_EQ(velmora::BakedImage(*baked), drawn);
    }
    EXPECT_EQ(velmora::FindBakedIcon("open", 32), nullptr);
    EXPECT_EQ(velmora::FindBakedIcon("opens", 24), nullptr);
}

TEST(ToolIcons, AButtonShowsTheBakedPictureAndDrawsOtherSizesFromItsFile) {
    velmoratest::VelmoraInTempDir v("tool_icons");
    // The settings button has no icon of the desktop's theme.
    const QIcon icon = v.f.ToolButton("ToolButtonSetting")->icon();
    const QString file = QStringLiteral(":/velmora/icons/setting.svg");
    EXPECT_EQ(Premultiplied(icon.pixmap(QSize(24, 24)).toImage()),
              velmora::BakedImage(*velmora::FindBakedIcon("setting", 24)));
    EXPECT_EQ(Premultiplied(icon.pixmap(QSize(40, 40)).toImage()), velmora::DrawSvgIcon(file, QSize(40, 40)));
    EXPECT_EQ(icon.actualSize(QSize(40, 40)), QSize(40, 40));
    // A disabled button's picture is the style's, made from the baked one.
    const QImage disabled = icon.pixmap(QSize(24, 24), QIcon::Disabled).toImage();
    EXPECT_EQ(disabled.size(), QSize(24, 24));
    EXPECT_NE(Premultiplied(disabled), velmora::BakedImage(*velmora::FindBakedIcon("setting", 24)));
}

} // namespace
