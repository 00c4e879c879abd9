/*
 * Fills the result from the tokens, one statement after another, until the end of the text.
 * Directives collected by the lexer are applied between statements and between block entries, not
 * in the middle of one. Blocks share one protocol: Begin once, then BlockGoesOn before each entry,
 * which also consumes the closing token.
 */
#include "script_parser.h"

#include "directives.h"

namespace sonvara::res::detail {
namespace {

constexpr int kSublanguageShift = 10;

// Must run before the entry is written, because operator[] on the map would quietly hand back the
// existing one.
template <typename Map>
void Claim(const Map& resources, int id, int line, const char* kind)
{
    if (resources.count(id) != 0) {
        throw ParseError{line, std::string("duplicate ") + kind + " " + std::to_string(id)};
    }
}

}  // namespace

void ScriptParser::Parse()
{
    // Directives come before the end test, so those after the last statement still count.
    for (;;) {
        ApplyDirectives();
        if (m_tokens.At(TokenKind::End)) {
            return;
        }
        Statement();
    }
}

void ScriptParser::ApplyDirectives()
{
    for (const Lexer::Directive& directive : m_tokens.TakeDirectives()) {
        ApplyDirective(directive, m_symbols, false);
    }
}

void ScriptParser::Statement()
{
    if (m_tokens.AtKeyword("LANGUAGE")) {
        m_tokens.Advance();
        m_language = LanguageArguments();
    } else if (m_tokens.AtKeyword("STRINGTABLE")) {
        m_tokens.Advance();
        StringTable();
    } else {
        // Kept before the expression moves the tokens on, so a duplicate is reported where its id
        // stands.
        const int line = m_tokens.Current().line;
        const int id = m_tokens.IntExpression();
        Resource(id, line);
    }
}

// The sublanguage goes above the low ten bits: 9, 1 gives (1 << 10) | 9 = 1033.
int ScriptParser::LanguageArguments()
{
    const int language = m_tokens.IntExpression();
    m_tokens.ExpectComma();
    const int sublanguage = m_tokens.IntExpression();
    return (sublanguage << kSublanguageShift) | language;
}

void ScriptParser::Resource(int id, int line)
{
    if (m_tokens.AtKeyword("ICON")) {
        m_tokens.Advance();
        Claim(m_result.iconFiles, id, line, "icon");
        m_result.iconFiles[id] = m_tokens.ExpectString();
    } else if (m_tokens.AtKeyword("DIALOG") || m_tokens.AtKeyword("DIALOGEX")) {
        const bool extended = m_tokens.AtKeyword("DIALOGEX");
        m_tokens.Advance();
        Claim(m_result.dialogs, id, line, "dialog");
        // Filled in place; a map reference stays valid when other entries are added. A dialog left
        // half read by an error goes no further, as the caller then drops the whole result.
        DialogTemplate& dialog = m_result.dialogs[id];
        dialog.id = id;
        dialog.extended = extended;
        Dialog(dialog);
    } else if (m_tokens.AtKeyword("VERSIONINFO")) {
        m_tokens.Advance();
        // The id is not stored, so a second block is refused even under a different id.
        if (m_sawVersion) {
            m_tokens.Fail("second VERSIONINFO");
        }
        m_sawVersion = true;
        VersionResource();
    } else {
        m_tokens.Fail("unknown resource type");
    }
}

void ScriptParser::Begin()
{
    if (m_tokens.AtKeyword("BEGIN") || m_tokens.At(TokenKind::LeftBrace)) {
        m_tokens.Advance();
        return;
    }
    m_tokens.Fail("expected BEGIN");
}

// Either closer ends a block, whichever word or brace opened it.
bool ScriptParser::AtEndOfBlock() const { return m_tokens.AtKeyword("END") || m_tokens.At(TokenKind::RightBrace); }

// Inside a block: either its end, or the caller reads another entry.
bool ScriptParser::BlockGoesOn()
{
    ApplyDirectives();
    if (AtEndOfBlock()) {
        m_tokens.Advance();
        return false;
    }
    // Without this, a truncated script would be reported as a bad entry instead of an unclosed
    // block.
    if (m_tokens.At(TokenKind::End)) {
        m_tokens.Fail("missing END");
    }
    return true;
}

// All string tables fill one map, so an id repeated in a later table is a duplicate too.
void ScriptParser::StringTable()
{
    Begin();
    while (BlockGoesOn()) {
        const int line = m_tokens.Current().line;
        const int id = m_tokens.IntExpression();
        m_tokens.SkipOptionalComma();
        Claim(m_result.strings, id, line, "string");
        m_result.strings[id] = m_tokens.ExpectString();
    }
}

}  // namespace sonvara::res::detail
