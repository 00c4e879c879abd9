// The dialog font's face and its measures.
#include "dialog_font.h"

#include "qt_backend.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <cmath>

namespace sonvara::qt {
namespace {

constexpr const char* kWindowsMetricFontFile = "/usr/share/wine/fonts/ms_sans_serif.ttf";
// Scalable faces, the first whose digits and letters keep the Windows-metric
// face's proportions, so that texts fit the controls laid out from it.
constexpr std::array<const char*, 2> kScalableFontFamilies{"Liberation Sans", "DejaVu Sans"};
constexpr const char* kFiftyTwoLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kDefaultFontPoints = 8;
constexpr int kBoldWeight = 700;
constexpr qreal kPointsPerInch = 72;
constexpr double kRatioEpsilon = 1e-6;

QString WindowsMetricFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kWindowsMetricFontFile));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

QString ScalableFamily()
{
    const QStringList installed = QFontDatabase::families();
    for (const char* candidate : kScalableFontFamilies) {
        if (installed.contains(QString::fromLatin1(candidate))) {
            return QString::fromLatin1(candidate);
        }
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

}  // namespace

QString LoadDialogFont() { return WindowsMetricFamily(); }

ScaledDialogFont DialogFontAt(const res::DialogTemplate& dialogTemplate, double pixelRatio)
{
    const double ratio = pixelRatio > 0 ? pixelRatio : 1.0;
    const int points = dialogTemplate.fontPointSize > 0 ? dialogTemplate.fontPointSize : kDefaultFontPoints;
    const int emDevicePixels = FontEmPixels(points, DotsPerInchAt(ratio));
    // The Windows-metric face holds bitmaps of a few sizes only, which Qt
    // draws unscaled on a scaled display: there a scalable face stands in.
    const bool unscaled = std::abs(ratio - 1.0) < kRatioEpsilon;
    QString family = unscaled ? WindowsMetricFamily() : QString();
    if (family.isEmpty()) {
        family = ScalableFamily();
    }
    QFont font(family);
    if (dialogTemplate.fontWeight >= kBoldWeight) {
        font.setBold(true);
    }
    font.setItalic(dialogTemplate.fontItalic);

    // Measured at its size in device pixels, as Windows measures it at the display's dots per inch.
    font.setPixelSize(emDevicePixels);
    const QFontMetrics metrics(font);
    const BaseUnits deviceBase =
        BaseUnitsFromFont(metrics.horizontalAdvance(QString::fromLatin1(kFiftyTwoLetters)), metrics.height());
    if (!unscaled) {
        // Drawn at the same size in device pixels: Qt pixels are `ratio` of them.
        const QScreen* screen = QGuiApplication::primaryScreen();
        const qreal logicalDotsPerInch = screen != nullptr ? screen->logicalDotsPerInchY() : kBaseDotsPerInch;
        font.setPointSizeF(emDevicePixels / ratio * kPointsPerInch / logicalDotsPerInch);
    }
    return {font, {deviceBase, ratio}};
}

}  // namespace sonvara::qt
