/*
 * Parses a .res file in two stages: ReadEntries cuts the bytes into resources, then
 * ReadCompiledResources goes through them and hands those of a known numeric type to the matching
 * parser. The parsers take their fields through a Reader, whose position moves on with each read,
 * so the order of the calls is the layout of the format and must not change. A read past the end
 * throws Malformed, which unwinds to ReadCompiledResources and becomes an empty result with a
 * message. Offsets and alignment count from the start of the Reader's own span, not from the start
 * of the file.
 */
#include "compiled_resources.h"

#include <algorithm>
#include <stdexcept>

namespace sonvara::test {
namespace {

constexpr std::uint16_t kOrdinalMark = 0xFFFF;
constexpr std::uint16_t kIconType = 3;
constexpr std::uint16_t kDialogType = 5;
constexpr std::uint16_t kStringType = 6;
constexpr std::uint16_t kGroupIconType = 14;
constexpr std::uint16_t kVersionType = 16;
constexpr std::uint16_t kExtendedDialogSignature = 0xFFFF;
constexpr std::uint32_t kSetFontStyle = 0x40;    // DS_SETFONT
constexpr std::uint32_t kShellFontStyle = 0x48;  // DS_SHELLFONT
constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
constexpr std::size_t kStringsPerBlock = 16;
constexpr std::size_t kFixedFileInfoBytes = 52;
constexpr std::size_t kGroupIconHeaderBytes = 6;
// An entry in a resource ends in the 16-bit number of its image, where an .ico file has a 32-bit
// file offset; hence 14 bytes, not 16.
constexpr std::size_t kGroupIconEntryBytes = 14;

// Stays inside this file: ReadCompiledResources catches this type alone, so other exceptions, such
// as a failed allocation, reach the caller.
struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads little-endian fields from a span of bytes, with every read checked.
class Reader {
public:
    // Keeps the pointer without copying or owning, so the bytes must outlive the reader. `what`
    // opens the error messages.
    Reader(const std::uint8_t* begin, std::size_t size, std::string what)
        : m_begin(begin), m_size(size), m_what(std::move(what))
    {}

    std::size_t Offset() const { return m_at; }
    bool AtEnd() const { return m_at >= m_size; }
    // Cannot wrap below zero, because Need, AlignTo and SkipTo all keep m_at at or below m_size.
    std::size_t Left() const { return m_size - m_at; }

    void Need(std::size_t bytes) const
    {
        // Compared with what is left, not added to m_at, so that a huge count from the file cannot
        // overflow the sum and pass.
        if (bytes > Left()) {
            throw Malformed(m_what + ": cut short at offset " + std::to_string(m_at));
        }
    }
    std::uint8_t Byte()
    {
        Need(1);
        return m_begin[m_at++];
    }
    std::uint16_t Word()
    {
        Need(2);
        const std::uint16_t value = static_cast<std::uint16_t>(m_begin[m_at] | m_begin[m_at + 1] << 8);
        m_at += 2;
        return value;
    }
    std::uint32_t Dword()
    {
        // The low word needs a statement of its own: within one expression the two Word() calls
        // could run in either order. Bytes 78 56 34 12 give 0x12345678.
        const std::uint32_t low = Word();
        return low | std::uint32_t{Word()} << 16;
    }
    int Short() { return static_cast<std::int16_t>(Word()); }
    std::vector<std::uint8_t> Bytes(std::size_t count)
    {
        Need(count);
        std::vector<std::uint8_t> bytes(m_begin + m_at, m_begin + m_at + count);
        m_at += count;
        return bytes;
    }
    // Rounds up from the start of the span: with a boundary of 4, offset 6 becomes 8 and 8 stays.
    // It stops at the end instead of throwing, since the last item may lack its padding; a read
    // after that still fails in Need.
    void AlignTo(std::size_t boundary) { m_at = std::min(m_size, (m_at + boundary - 1) / boundary * boundary); }
    void SkipTo(std::size_t offset)
    {
        // The end itself is a valid target and leaves nothing to read. Moving backwards is allowed
        // too.
        if (offset > m_size) {
            throw Malformed(m_what + ": offset " + std::to_string(offset) + " past the end");
        }
        m_at = offset;
    }

    // UTF-16 text up to its terminating zero, as UTF-8.
    std::string Text()
    {
        std::string text;
        // Consumes the terminator but does not store it. Text without one runs into the end and
        // throws.
        for (std::uint16_t unit = Word(); unit != 0; unit = Word()) {
            AppendUtf8(text, unit);
        }
        return text;
    }
    // `count` UTF-16 units, as UTF-8.
    std::string Text(std::size_t count)
    {
        std::string text;
        // Zero units are kept as characters, so the caller has to strip a counted terminator.
        for (std::size_t i = 0; i < count; ++i) {
            AppendUtf8(text, Word());
        }
        return text;
    }
    // 0xFFFF and a number, else a text; in a template a lone zero word, an empty text, means none.
    NameOrOrdinal NameOrNumber()
    {
        Need(2);
        // Only peeks, because without the mark these two bytes are already the first unit of the
        // text. FF FF 05 00 gives the ordinal 5.
        if (m_begin[m_at] == 0xFF && m_begin[m_at + 1] == 0xFF) {
            Word();
            return {Word(), {}};
        }
        return {std::nullopt, Text()};
    }

private:
    // Units of the basic plane only; the script's texts are ASCII.
    static void AppendUtf8(std::string& text, std::uint16_t unit)
    {
        // One, two or three bytes by size: 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
        if (unit < 0x80) {
            text += static_cast<char>(unit);
        } else if (unit < 0x800) {
            text += static_cast<char>(0xC0 | unit >> 6);
            text += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | unit >> 12);
            text += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }

    const std::uint8_t* m_begin;
    std::size_t m_size;
    std::string m_what;
    std::size_t m_at = 0;
};

Reader ReaderOf(const CompiledResource& resource, const std::string& what)
{
    return Reader(resource.data.data(), resource.data.size(), what);
}

CompiledControl ReadControl(Reader& in, bool extended)
{
    // Each control starts on a four-byte boundary, while the title or creation data before it can
    // end anywhere.
    in.AlignTo(4);
    CompiledControl control;
    // The two template kinds store the style pair in opposite order, and only the extended one has
    // a help id.
    if (extended) {
        control.helpId = in.Dword();
        control.exStyle = in.Dword();
        control.style = in.Dword();
    } else {
        control.style = in.Dword();
        control.exStyle = in.Dword();
    }
    control.x = in.Short();
    control.y = in.Short();
    control.cx = in.Short();
    control.cy = in.Short();
    // 32 bits wide in an extended template, 16 in a plain one; both sign-extend, so FFFFFFFF and
    // FFFF alike give -1.
    control.id = extended ? static_cast<std::int32_t>(in.Dword()) : in.Short();
    control.windowClass = in.NameOrNumber();
    control.title = in.NameOrNumber();
    const std::uint16_t extraBytes = in.Word();
    if (extraBytes > 0) {
        // In an extended template the count includes itself.
        control.creationData = in.Bytes(extended ? extraBytes - std::min<std::uint16_t>(extraBytes, 2) : extraBytes);
    }
    return control;
}

CompiledDialog ReadDialog(const CompiledResource& resource)
{
    Reader in = ReaderOf(resource, "dialog");
    CompiledDialog dialog;
    std::size_t count = 0;
    // Looks at the raw bytes without moving the reader, since in a plain template they are the
    // style. The size test comes first to keep the indexing in range.
    if (resource.data.size() >= 4 && resource.data[0] == 1 && resource.data[1] == 0 &&
        (resource.data[2] | resource.data[3] << 8) == kExtendedDialogSignature) {
        dialog.extended = true;
        // Steps over the version and signature checked above.
        in.Dword();
        dialog.helpId = in.Dword();
        dialog.exStyle = in.Dword();
        dialog.style = in.Dword();
    } else {
        dialog.style = in.Dword();
        dialog.exStyle = in.Dword();
    }
    count = in.Word();
    dialog.x = in.Short();
    dialog.y = in.Short();
    dialog.cx = in.Short();
    dialog.cy = in.Short();
    dialog.menu = in.NameOrNumber();
    dialog.windowClass = in.NameOrNumber();
    dialog.title = in.Text();
    // The font fields exist only when the style asks for them. Reading them without the flag, or
    // missing them with it, would shift every control that follows.
    if ((dialog.style & kSetFontStyle) != 0 || (dialog.style & kShellFontStyle) == kShellFontStyle) {
        dialog.fontPointSize = in.Word();
        if (dialog.extended) {
            dialog.fontWeight = in.Word();
            dialog.fontItalic = in.Byte() != 0;
            dialog.fontCharset = in.Byte();
        }
        dialog.fontFace = in.Text();
    }
    for (std::size_t i = 0; i < count; ++i) {
        dialog.controls.push_back(ReadControl(in, dialog.extended));
    }
    return dialog;
}

void ReadStringBlock(const CompiledResource& resource, CompiledResources& into)
{
    // Blocks count from 1, so number 0 would give negative string ids.
    if (!resource.name.ordinal || *resource.name.ordinal == 0) {
        throw Malformed("string block without a number");
    }
    Reader in = ReaderOf(resource, "string block");
    // Block 7 starts at (7 - 1) * 16 = 96 and holds strings 96 to 111.
    const int first = (*resource.name.ordinal - 1) * static_cast<int>(kStringsPerBlock);
    for (std::size_t i = 0; i < kStringsPerBlock; ++i) {
        const std::uint16_t length = in.Word();
        std::string text = in.Text(length);
        // A block always has 16 slots, and unused ones have length 0. They get no entry in either
        // map, so the two maps keep the same keys.
        if (!text.empty()) {
            into.strings[first + static_cast<int>(i)] = std::move(text);
            into.stringLanguages[first + static_cast<int>(i)] = resource.language;
        }
    }
}

std::vector<std::uint16_t> ReadGroupIcon(const CompiledResource& resource)
{
    Reader in = ReaderOf(resource, "icon group");
    in.Need(kGroupIconHeaderBytes);
    in.Word();
    in.Word();
    const std::uint16_t count = in.Word();
    std::vector<std::uint16_t> images;
    for (std::uint16_t i = 0; i < count; ++i) {
        in.Need(kGroupIconEntryBytes);
        // Skips the 12 bytes of size and colour details; the image number is the last word of the
        // entry.
        in.Bytes(kGroupIconEntryBytes - 2);
        images.push_back(in.Word());
    }
    return images;
}

// One node of the version tree: length, value length, type, key, value, children.
struct VersionNode {
    std::string key;
    std::uint16_t type = 0;  // 1: text value, 0: binary
    std::size_t valueOffset = 0;
    std::size_t valueLength = 0;  // words for text, bytes for binary
    std::size_t childrenOffset = 0;
    std::size_t end = 0;
};

VersionNode ReadVersionNode(Reader& in)
{
    // Offsets in the node are positions in the reader, so ForEachChild can jump to them later.
    // With a start of 0 and the key "Key", the header and key take 6 + 8 = 14 bytes and the value
    // starts at 16; a text value of 3 words ends at 22, where the children would begin.
    in.AlignTo(4);
    const std::size_t start = in.Offset();
    VersionNode node;
    const std::uint16_t length = in.Word();
    node.valueLength = in.Word();
    node.type = in.Word();
    node.key = in.Text();
    in.AlignTo(4);
    node.valueOffset = in.Offset();
    node.end = start + length;
    const std::size_t valueBytes = node.type == 1 ? node.valueLength * 2 : node.valueLength;
    // Capped at the node's end, so a value length that claims too much leaves no children instead
    // of running into the next node.
    node.childrenOffset = std::min(node.end, node.valueOffset + valueBytes);
    // Also guarantees that a node ends after it starts, without which ForEachChild could loop
    // forever on the same child.
    if (node.end < node.valueOffset || length == 0) {
        throw Malformed("version node '" + node.key + "' shorter than its header");
    }
    return node;
}

// The children of `parent`, each handed to `visit` with the reader at its value.
template <typename Visit>
void ForEachChild(Reader& in, const VersionNode& parent, Visit visit)
{
    in.SkipTo(parent.childrenOffset);
    while (true) {
        // Aligned before the end test, so that padding after the last child is not taken for
        // another node.
        in.AlignTo(4);
        if (in.Offset() >= parent.end) {
            break;
        }
        const VersionNode child = ReadVersionNode(in);
        in.SkipTo(child.valueOffset);
        visit(child);
        // Puts the reader back on course wherever `visit` left it. This lets visitors read only
        // part of a value, or run a nested ForEachChild on the same reader.
        in.SkipTo(child.end);
    }
}

CompiledVersion ReadVersion(const CompiledResource& resource)
{
    Reader in = ReaderOf(resource, "version");
    const VersionNode root = ReadVersionNode(in);
    if (root.key != "VS_VERSION_INFO" || root.valueLength != kFixedFileInfoBytes) {
        throw Malformed("version root '" + root.key + "' without its fixed information");
    }
    in.SkipTo(root.valueOffset);
    CompiledVersion version;
    if (in.Dword() != kFixedFileInfoSignature) {
        throw Malformed("version: fixed information without its signature");
    }
    // Steps over the structure's own version. The two date fields at the end of the 52 bytes stay
    // unread, as ForEachChild jumps to the children by offset.
    in.Dword();
    version.fileVersionMs = in.Dword();
    version.fileVersionLs = in.Dword();
    version.productVersionMs = in.Dword();
    version.productVersionLs = in.Dword();
    version.fileFlagsMask = in.Dword();
    version.fileFlags = in.Dword();
    version.fileOs = in.Dword();
    version.fileType = in.Dword();
    version.fileSubtype = in.Dword();

    ForEachChild(in, root, [&](const VersionNode& block) {
        if (block.key == "StringFileInfo") {
            ForEachChild(in, block, [&](const VersionNode& table) {
                // Creates the table even when it holds no values, so an empty one still shows in
                // the result.
                auto& values = version.stringTables[table.key];
                ForEachChild(in, table, [&](const VersionNode& value) {
                    // The length counts the terminating zero, when the compiler writes one.
                    std::string text = in.Text(value.valueLength);
                    while (!text.empty() && text.back() == '\0') {
                        text.pop_back();
                    }
                    values[value.key] = text;
                });
            });
        } else if (block.key == "VarFileInfo") {
            ForEachChild(in, block, [&](const VersionNode& var) {
                std::vector<std::uint16_t> words;
                // The length is in bytes here: a Translation value of 4 bytes gives two words,
                // language and code page.
                for (std::size_t i = 0; i < var.valueLength / 2; ++i) {
                    words.push_back(in.Word());
                }
                version.vars[var.key] = words;
            });
        }
    });
    return version;
}

std::vector<CompiledResource> ReadEntries(const std::vector<std::uint8_t>& bytes)
{
    Reader in(bytes.data(), bytes.size(), ".res");
    std::vector<CompiledResource> resources;
    bool first = true;
    while (!in.AtEnd()) {
        in.AlignTo(4);
        // Tested again because the alignment may have stepped over padding at the end of the file.
        if (in.AtEnd()) {
            break;
        }
        const std::size_t start = in.Offset();
        const std::uint32_t dataSize = in.Dword();
        const std::uint32_t headerSize = in.Dword();
        CompiledResource resource;
        resource.type = in.NameOrNumber();
        resource.name = in.NameOrNumber();
        in.AlignTo(4);
        in.Dword();  // data version
        resource.memoryFlags = in.Word();
        resource.language = in.Word();
        in.Dword();  // version
        in.Dword();  // characteristics
        // The header size counts from the entry's first byte, both size fields included, so the
        // data is found from it and not from where the field reads stopped.
        in.SkipTo(start + headerSize);
        resource.data = in.Bytes(dataSize);
        // The file opens with an empty entry that marks it as 32-bit.
        if (first) {
            first = false;
            // A type given as text has no ordinal and so fails this comparison as well.
            if (dataSize != 0 || resource.type.ordinal != std::uint16_t{0}) {
                throw Malformed(".res: no leading empty entry");
            }
            continue;
        }
        resources.push_back(std::move(resource));
    }
    return resources;
}

}  // namespace

std::optional<CompiledResources> ReadCompiledResources(const std::vector<std::uint8_t>& bytes, std::string* error)
{
    try {
        CompiledResources result;
        result.resources = ReadEntries(bytes);
        for (const CompiledResource& resource : result.resources) {
            // Types named by text have no parser here; they remain available in `resources`.
            if (!resource.type.ordinal) {
                continue;
            }
            const std::uint16_t type = *resource.type.ordinal;
            // A resource named by text is filed under -1, which no 16-bit ordinal can equal. Under
            // one key the last in file order wins, for instance when a dialog exists in two
            // languages; `resources` keeps them all.
            const int number = resource.name.ordinal ? *resource.name.ordinal : -1;
            if (type == kDialogType) {
                result.dialogs[number] = ReadDialog(resource);
            } else if (type == kStringType) {
                ReadStringBlock(resource, result);
            } else if (type == kIconType) {
                result.icons[number] = resource.data;
            } else if (type == kGroupIconType) {
                result.iconGroups[number] = ReadGroupIcon(resource);
            } else if (type == kVersionType) {
                result.version = ReadVersion(resource);
            }
        }
        return result;
    } catch (const Malformed& malformed) {
        // One malformed resource discards the whole result, including what was parsed before it.
        // `error` may be null and is left untouched on success.
        if (error != nullptr) {
            *error = malformed.what();
        }
        return std::nullopt;
    }
}

const CompiledResource* FindResource(const CompiledResources& resources, std::uint16_t type, std::uint16_t name)
{
    for (const CompiledResource& resource : resources.resources) {
        // Language is not compared, so the first match in file order wins. The pointer refers into
        // `resources` and lasts only as long as that vector is unchanged.
        if (resource.type.ordinal == type && resource.name.ordinal == name) {
            return &resource;
        }
    }
    return nullptr;
}

}  // namespace sonvara::test
