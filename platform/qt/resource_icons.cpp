// The icons of the resource script, read once from the embedded icon files.
#include "resource_icons.h"

#include "embedded_resources.h"

#include <QImage>
#include <QImageReader>

#include <map>
#include <memory>
#include <vector>

namespace sonvara::qt {
namespace {

// One resource icon: its images by size.
struct IconResource {
    // In file order and not empty once ReadIcon has returned it; IconImage relies on that when it
    // takes the first.
    std::vector<QImage> images;
};

std::map<int, std::unique_ptr<IconResource>>& LoadedIcons()
{
    // Nothing here erases an entry, and each icon sits behind its own pointer, so its address can
    // serve as the HICON while the map grows.
    static std::map<int, std::unique_ptr<IconResource>> icons;
    return icons;
}

const IconResource* IconFromHandle(HICON icon)
{
    // Compares addresses without dereferencing the handle, so a stray or null one simply finds
    // nothing.
    for (const auto& [id, resource] : LoadedIcons()) {
        if (reinterpret_cast<HICON>(resource.get()) == icon) {
            return resource.get();
        }
    }
    return nullptr;
}

std::unique_ptr<IconResource> ReadIcon(const std::string& fileName)
{
    QImageReader reader(EmbeddedResourcePath(fileName.c_str()));
    auto resource = std::make_unique<IconResource>();
    // The reader already stands at the first image, so it reads before it jumps. Images that fail
    // to decode are skipped.
    do {
        const QImage image = reader.read();
        if (!image.isNull()) {
            resource->images.push_back(image);
        }
    } while (reader.jumpToNextImage());
    if (resource->images.empty()) {
        return nullptr;
    }
    return resource;
}

}  // namespace

HICON LoadIconImageFor(int iconId)
{
    auto& icons = LoadedIcons();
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
    // A failure is not stored, so the next request for this id tries again.
    if (!resource) {
        return nullptr;
    }
    // Taken before the move, which leaves `resource` null but the icon at the same address.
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
        // Only an exact match is returned as it is.
        if (image.width() == size && image.height() == size) {
            return image;
        }
    }
    return resource->images.front().scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace sonvara::qt

HICON LoadIconA(HINSTANCE /*instance*/, LPCSTR name)
{
    // Only numeric names are served: a value that fits in 16 bits is an id, anything larger is a
    // pointer to a string. Zero would pass as an id too, hence the separate null test.
    if (name == nullptr || !IS_INTRESOURCE(name)) {
        return nullptr;
    }
    return sonvara::qt::LoadIconImageFor(static_cast<int>(reinterpret_cast<UINT_PTR>(name)));
}
