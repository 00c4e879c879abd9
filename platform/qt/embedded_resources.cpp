// The resource script and its strings, read from the program's embedded copy.
#include "embedded_resources.h"

#include "decoded_text.h"
#include "qt_backend.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace sonvara::qt {
namespace {

constexpr const char* kResourcePrefix = ":/sonvara/";
constexpr const char* kScriptFile = "sonvara.rc";
constexpr const char* kIdentifiersFile = "resource.h";
constexpr const char* kProductNameValue = "ProductName";

std::optional<std::string> ReadEmbedded(const char* name)
{
    QFile file(EmbeddedResourcePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // The length is passed along, so a zero byte in the file does not cut the text short.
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

}  // namespace

QString EmbeddedResourcePath(const char* name)
{
    // The leading ":/" makes Qt look among its compiled-in resources: "resource.h" becomes
    // ":/sonvara/resource.h".
    return QString::fromLatin1(kResourcePrefix) + QString::fromUtf8(name);
}

const res::ResourceScript* EmbeddedScript()
{
    // Read and parsed at the first call, then kept until the program ends, so pointers into the
    // script stay valid. A failure is kept too: later calls return null without trying again.
    static const std::optional<res::ResourceScript> script = ReadEmbeddedScript();
    return script ? &*script : nullptr;
}

QString ProductName()
{
    const res::ResourceScript* script = EmbeddedScript();
    if (script == nullptr) {
        return {};
    }
    const auto name = script->version.strings.find(kProductNameValue);
    return name != script->version.strings.end() ? Decoded(name->second) : QString();
}

bool EmbeddedResourcesLoaded() { return EmbeddedScript() != nullptr; }

}  // namespace sonvara::qt

int LoadStringA(HINSTANCE /*instance*/, UINT id, LPSTR buffer, int maxCount)
{
    if (buffer == nullptr || maxCount <= 0) {
        return 0;
    }
    // Emptied before the lookup, so that a missing script or string leaves the caller an empty
    // text beside the returned 0.
    buffer[0] = '\0';
    const sonvara::res::ResourceScript* script = sonvara::qt::EmbeddedScript();
    if (script == nullptr) {
        return 0;
    }
    const auto it = script->strings.find(static_cast<int>(id));
    if (it == script->strings.end()) {
        return 0;
    }
    // One byte is kept for the terminator: with maxCount 8, a string of 10 bytes gives 7 bytes, a
    // zero at buffer[7] and a result of 7.
    const std::size_t length = std::min(it->second.size(), static_cast<std::size_t>(maxCount - 1));
    std::memcpy(buffer, it->second.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}
