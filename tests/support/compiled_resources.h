// A compiled resource file (.res, as the Windows resource compiler writes it)
// read back into what it holds: the dialog templates, the string table, the
// icons and the version. Tests compare it with what other readers make of the
// script; nothing here shares code with them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sonvara::test {

// A name or type in a resource or a template: a number or a text.
struct NameOrOrdinal {
    std::optional<std::uint16_t> ordinal;
    std::string text;  // UTF-8; empty with an ordinal
    bool operator==(const NameOrOrdinal&) const = default;
};

struct CompiledControl {
    std::uint32_t helpId = 0;  // extended templates only
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    int id = 0;  // sign-extended: IDC_STATIC is -1
    NameOrOrdinal windowClass;
    NameOrOrdinal title;
    std::vector<std::uint8_t> creationData;
};

struct CompiledDialog {
    bool extended = false;
    std::uint32_t helpId = 0;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal menu;         // none: no ordinal and an empty text
    NameOrOrdinal windowClass;  // none: likewise, the system's dialog class
    std::string title;
    // Only with DS_SETFONT (or DS_SHELLFONT): weight, italic and charset only in extended templates.
    std::optional<int> fontPointSize;
    int fontWeight = 0;
    bool fontItalic = false;
    int fontCharset = 0;
    std::string fontFace;
    std::vector<CompiledControl> controls;
};

struct CompiledVersion {
    std::uint32_t fileVersionMs = 0, fileVersionLs = 0;
    std::uint32_t productVersionMs = 0, productVersionLs = 0;
    std::uint32_t fileFlagsMask = 0, fileFlags = 0, fileOs = 0, fileType = 0, fileSubtype = 0;
    // StringFileInfo: the key of each string table ("040704e4") with its values.
    std::map<std::string, std::map<std::string, std::string>> stringTables;
    // VarFileInfo's values by key, as the words they hold.
    std::map<std::string, std::vector<std::uint16_t>> vars;
};

// One resource of the file, with its header's fields.
struct CompiledResource {
    NameOrOrdinal type;
    NameOrOrdinal name;
    std::uint16_t memoryFlags = 0;
    std::uint16_t language = 0;
    std::vector<std::uint8_t> data;
};

struct CompiledResources {
    std::vector<CompiledResource> resources;  // in file order, the leading empty entry left out
    std::map<int, CompiledDialog> dialogs;    // by the dialog's number
    std::map<int, std::string> strings;       // every non-empty string of the string table
    std::map<int, std::uint16_t> stringLanguages;
    std::map<int, std::vector<std::uint8_t>> icons;        // RT_ICON images by number
    std::map<int, std::vector<std::uint16_t>> iconGroups;  // RT_GROUP_ICON: the image numbers
    std::optional<CompiledVersion> version;
};

// Reads `bytes` as a .res file; nothing, with `error` saying where, when they are not one.
std::optional<CompiledResources> ReadCompiledResources(const std::vector<std::uint8_t>& bytes, std::string* error);

// The resource of `type` (a number) and number `name`, or null.
const CompiledResource* FindResource(const CompiledResources& resources, std::uint16_t type, std::uint16_t name);

}  // namespace sonvara::test
