// The resource script, icon and dialog font, embedded in the program as Qt
// resources so that nothing needs installing beside it.
#include "qt_windows.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QScreen>

#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

namespace sonvara::qt {
namespace {

// Serves the dialogs' strings, icons and font, mostly from files embedded under one Qt resource
// prefix. The script and its identifiers are read and parsed on first use, and string and icon
// lookups both go through that one parsed copy. Loaded icons are kept in a table whose entries'
// addresses are the HICON values. The font comes from the system instead: DialogFontAt picks a
// face, measures it in device pixels and returns it with the dialog base units. The font functions
// need the Qt application object to exist first.
constexpr const char* kResourcePrefix = ":/sonvara/";
constexpr const char* kScriptFile = "sonvara.rc";
constexpr const char* kIdentifiersFile = "resource.h";
constexpr const char* kWindowsMetricFontFile = "/usr/share/wine/fonts/ms_sans_serif.ttf";
// Scalable faces, the first whose digits and letters keep the Windows-metric
// face's proportions, so that texts fit the controls laid out from it.
constexpr std::array<const char*, 2> kScalableFontFamilies{"Liberation Sans", "DejaVu Sans"};
// Windows derives the average character width for dialog units from both alphabets together, so
// the advance of this whole string is measured.
constexpr const char* kFiftyTwoLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kDefaultFontPoints = 8;
constexpr int kBoldWeight = 700;
constexpr qreal kPointsPerInch = 72;
constexpr double kRatioEpsilon = 1e-6;

std::optional<std::string> ReadEmbedded(const char* name)
{
    QFile file(QString::fromLatin1(kResourcePrefix) + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // Built with an explicit length, so a zero byte in the file would not cut it short.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// An empty script parses: a missing one must not pass for it.
std::optional<res::ResourceScript> ReadEmbeddedScript()
{
    const std::optional<std::string> script = ReadEmbedded(kScriptFile);
    const std::optional<std::string> identifiers = ReadEmbedded(kIdentifiersFile);
    if (!script || !identifiers) {
        return std::nullopt;
    }
    return res::ParseResourceScript(*script, *identifiers);
}

// One resource icon: its images by size.
struct IconResource {
    // The sizes one icon file offers; IconImage searches them in this order.
    std::vector<QImage> images;
};

std::map<int, std::unique_ptr<IconResource>>& LoadedIcons()
{
    static std::map<int, std::unique_ptr<IconResource>> icons;
    return icons;
}

const IconResource* IconFromHandle(HICON icon)
{
    // A linear search over the loaded icons, which also makes IsIcon answer false for a handle
    // that did not come from this table.
    for (const auto& [id, resource] : LoadedIcons()) {
        if (reinterpret_cast<HICON>(resource.get()) == icon) {
            return resource.get();
        }
    }
    return nullptr;
}

std::unique_ptr<IconResource> ReadIcon(const std::string& fileName)
{
    // The name from the script is appended to the prefix unchanged, so the icon must be embedded
    // under exactly that name.
    QImageReader reader(QString::fromLatin1(kResourcePrefix) + QString::fromUtf8(fileName.c_str()));
    auto resource = std::make_unique<IconResource>();
    do {
        const QImage image = reader.read();
        if (!image.isNull()) {
            resource->images.push_back(image);
        }
    } while (reader.jumpToNextImage());
    // Null rather than an empty icon, because IconImage takes front() without a check.
    if (resource->images.empty()) {
        return nullptr;
    }
    return resource;
}

QString WindowsMetricFamily()
{
    // Runs once, so the font is registered with Qt a single time. A missing file is remembered as
    // an empty family for the rest of the run.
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
    // The order of the candidates decides, not that of the installed families. With neither
    // present, the desktop's general font is used.
    for (const char* candidate : kScalableFontFamilies) {
        if (installed.contains(QString::fromLatin1(candidate))) {
            return QString::fromLatin1(candidate);
        }
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

}  // namespace

bool HaveApplication() { return QGuiApplication::instance() != nullptr; }

const res::ResourceScript* EmbeddedScript()
{
    // A failed read is kept as well: later calls return null without trying again. The pointer
    // refers to this static, so callers may hold on to it but do not own it.
    static const std::optional<res::ResourceScript> script = ReadEmbeddedScript();
    return script ? &*script : nullptr;
}

bool EmbeddedResourcesLoaded() { return EmbeddedScript() != nullptr; }

QString LoadDialogFont() { return WindowsMetricFamily(); }

ScaledDialogFont DialogFontAt(const res::DialogTemplate& dialogTemplate, double pixelRatio)
{
    // A ratio of zero or less counts as an unscaled display, which also keeps the division further
    // down away from zero.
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
    // Qt is told only bold or not bold: a template weight of 600 is drawn as normal.
    if (dialogTemplate.fontWeight >= kBoldWeight) {
        font.setBold(true);
    }
    font.setItalic(dialogTemplate.fontItalic);

    // Measured at its size in device pixels, as Windows measures it at the display's dots per inch.
    font.setPixelSize(emDevicePixels);
    // Family, weight, slant and pixel size must all be set by now, since the base units are taken
    // from these metrics. The point size set below comes later on purpose and does not change
    // them.
    const QFontMetrics metrics(font);
    const BaseUnits deviceBase =
        BaseUnitsFromFont(metrics.horizontalAdvance(QString::fromLatin1(kFiftyTwoLetters)), metrics.height());
    if (!unscaled) {
        // Drawn at the same size in device pixels: Qt pixels are `ratio` of them.
        const QScreen* screen = QGuiApplication::primaryScreen();
        const qreal logicalDotsPerInch = screen != nullptr ? screen->logicalDotsPerInchY() : kBaseDotsPerInch;
        // setPixelSize takes whole pixels only, so the size is given in points. With 17 device
        // pixels at ratio 1.5 and 96 dots per inch, that is 11.33 Qt pixels, or 8.5 points.
        font.setPointSizeF(emDevicePixels / ratio * kPointsPerInch / logicalDotsPerInch);
    }
    return {font, {deviceBase, ratio}};
}

HICON LoadIconImageFor(int iconId)
{
    auto& icons = LoadedIcons();
    // Repeated requests for one id return the same handle, and the file is not read again.
    if (auto it = icons.find(iconId); it != icons.end()) {
        return reinterpret_cast<HICON>(it->second.get());
    }
    const res::ResourceScript* script = EmbeddedScript();
    if (script == nullptr) {
        return nullptr;
    }
    const auto file = script->iconFiles.find(iconId);
    if (file == script->iconFiles.end()) {
        return nullptr;
    }
    std::unique_ptr<IconResource> resource = ReadIcon(file->second);
    if (!resource) {
        return nullptr;
    }
    const HICON handle = reinterpret_cast<HICON>(resource.get());
    icons.emplace(iconId, std::move(resource));
    return handle;
}

bool IsIcon(HICON icon) { return IconFromHandle(icon) != nullptr; }

QImage IconImage(HICON icon, int size)
{
    const IconResource* resource = IconFromHandle(icon);
    if (resource == nullptr) {
        return {};
    }
    for (const QImage& image : resource->images) {
        if (image.width() == size && image.height() == size) {
            return image;
        }
    }
    // No size matches, so the first image is scaled, not the nearest one. The proportions are
    // kept: a 48 by 24 image asked for at 32 comes out 32 by 16.
    return resource->images.front().scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace sonvara::qt

HICON LoadIconA(HINSTANCE /*instance*/, LPCSTR name)
{
    // Icons named by a string are not looked up; the caller gets null for them.
    if (name == nullptr || !IS_INTRESOURCE(name)) {
        return nullptr;
    }
    return sonvara::qt::LoadIconImageFor(static_cast<int>(reinterpret_cast<UINT_PTR>(name)));
}

int LoadStringA(HINSTANCE /*instance*/, UINT id, LPSTR buffer, int maxCount)
{
    if (buffer == nullptr || maxCount <= 0) {
        return 0;
    }
    // Emptied before the lookup, so a caller that ignores the return value still finds a
    // terminated string when the id is unknown.
    buffer[0] = '\0';
    const sonvara::res::ResourceScript* script = sonvara::qt::EmbeddedScript();
    if (script == nullptr) {
        return 0;
    }
    const auto it = script->strings.find(static_cast<int>(id));
    if (it == script->strings.end()) {
        return 0;
    }
    // One byte is kept for the terminator: "Volume" with a maxCount of 5 gives "Volu" and returns
    // 4. The check above guarantees maxCount is at least 1, so the subtraction cannot go negative
    // before the cast to an unsigned type.
    const std::size_t length = std::min(it->second.size(), static_cast<std::size_t>(maxCount - 1));
    std::memcpy(buffer, it->second.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}
