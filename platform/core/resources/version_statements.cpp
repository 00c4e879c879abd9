// VERSIONINFO: the fixed numbers, then the nested blocks whose values under
// StringFileInfo are the version strings.
#include "script_parser.h"

#include <cstdint>

namespace sonvara::res::detail {

// The fixed fields may come in any order, and a repeated one replaces the earlier value. The first
// token that is none of them ends the loop and has to open the block.
void ScriptParser::VersionResource()
{
    for (;;) {
        ApplyDirectives();
        if (m_tokens.AtKeyword("FILEVERSION")) {
            m_tokens.Advance();
            m_result.version.fileVersion = VersionNumber();
        } else if (m_tokens.AtKeyword("PRODUCTVERSION")) {
            m_tokens.Advance();
            m_result.version.productVersion = VersionNumber();
        } else if (m_tokens.AtKeyword("FILEFLAGSMASK") || m_tokens.AtKeyword("FILEFLAGS") ||
                   m_tokens.AtKeyword("FILEOS") || m_tokens.AtKeyword("FILETYPE") ||
                   m_tokens.AtKeyword("FILESUBTYPE")) {
            m_tokens.Advance();
            // Read only to move past the value, which is not kept.
            m_tokens.Expression();
        } else {
            break;
        }
    }
    VersionBlockBody(false, 0);
}

// a,b,c,d -> "a.b.c.d"; each part is a 16-bit word.
std::string ScriptParser::VersionNumber()
{
    constexpr int kVersionParts = 4;
    constexpr std::int64_t kWordMask = 0xFFFF;
    std::string version;
    for (int part = 0; part < kVersionParts; ++part) {
        if (part > 0) {
            m_tokens.ExpectComma();
            version += '.';
        }
        // The mask keeps the low 16 bits, so 65537 becomes 1 and -1 becomes 65535.
        version += std::to_string(m_tokens.Expression() & kWordMask);
    }
    return version;
}

// The values of a block count as version strings only inside StringFileInfo.
void ScriptParser::VersionBlockBody(bool inStringFileInfo, int depth)
{
    // Bounds the recursion, so deeply nested input ends in an error instead of exhausting the
    // stack. The outermost block is depth 0.
    if (depth > kMaxNestingDepth) {
        m_tokens.Fail("blocks nested too deeply");
    }
    Begin();
    while (BlockGoesOn()) {
        if (m_tokens.AtKeyword("BLOCK")) {
            m_tokens.Advance();
            const std::string name = m_tokens.ExpectString();
            // Once true, the flag holds for every block further in. It is passed by value, so a
            // sibling block read afterwards is unaffected.
            VersionBlockBody(inStringFileInfo || name == "StringFileInfo", depth + 1);
        } else if (m_tokens.AtKeyword("VALUE")) {
            m_tokens.Advance();
            VersionValue(inStringFileInfo);
        } else {
            m_tokens.Fail("expected BLOCK or VALUE");
        }
    }
}

// Each further part must follow a comma. Strings are joined without a separator, so "ab", "cd"
// gives abcd, while numeric parts are evaluated and dropped. A key with no parts has an empty
// text.
void ScriptParser::VersionValue(bool inStringFileInfo)
{
    const std::string key = m_tokens.ExpectString();
    std::string text;
    while (m_tokens.SkipOptionalComma()) {
        if (m_tokens.At(TokenKind::String)) {
            text += m_tokens.Advance().text;
        } else {
            m_tokens.Expression();
        }
    }
    // Values elsewhere are still read in full, to leave the tokens at the next entry. A repeated
    // key keeps the last text, unlike the ids that Claim guards.
    if (inStringFileInfo) {
        m_result.version.strings[key] = text;
    }
}

}  // namespace sonvara::res::detail
