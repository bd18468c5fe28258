#include "platform/AppStartup.h"

#include <QApplication>
#include <QIcon>
#include <QIconEngine>
#include <QLibraryInfo>
#include <QPainter>
#include <QProxyStyle>
#include <QTranslator>
#include <clocale>
#include <optional>

namespace {

// The style's icon of a standard picture, read when it is first drawn or
// measured. A tool bar makes its overflow button's icon as it is built, and
// reading that picture loads Qt's image-format plug-ins: a start would pay
// for a button shown only when the bar does not fit.
class LateStandardIcon final : public QIconEngine {
  public:
    LateStandardIcon(const QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}
    QIconEngine* clone() const override { return new LateStandardIcon(style_, which_); }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }

  private:
    const QIcon& Icon() {
        if (!icon_) icon_ = style_->standardIcon(which_);
        return *icon_;
    }
    const QStyle* style_;
    QStyle::StandardPixmap which_;
    std::optional<QIcon> icon_;
};

// The platform's style, with the tool bars' overflow icons read late.
class LateIconsStyle final : public QProxyStyle {
  public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
            return QIcon(new LateStandardIcon(baseStyle(), which));
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

} // namespace

void InitApplication(QApplication& app, const char* displayName) {
    std::setlocale(LC_NUMERIC, "C");
    app.setApplicationDisplayName(QString::fromUtf8(displayName));
    QApplication::setStyle(new LateIconsStyle);
    InstallJapaneseQtTexts(app);
}

QTranslator* InstallJapaneseQtTexts(QCoreApplication& app) {
    auto* qtTexts = new QTranslator(&app);
    if (!qtTexts->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(qtTexts)) {
        delete qtTexts;
        return nullptr;
    }
    return qtTexts;
}
