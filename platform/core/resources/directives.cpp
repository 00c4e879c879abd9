#include "directives.h"

#include "expressions.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

namespace sonvara::res::detail {
namespace {

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view TakeWord(std::string_view& text)
{
    text = Trim(text);
    std::size_t end = 0;
    while (end < text.size() && IsNameChar(text[end])) {
        ++end;
    }
    std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

// Evaluates the value of a #define; a name without a value (an include
// guard) defines nothing that a script could use.
void DefineSymbol(std::string_view definition, int line, Symbols& symbols)
{
    std::string_view rest = definition;
    const std::string_view name = TakeWord(rest);
    if (name.empty() || !IsNameStart(name.front())) {
        throw ParseError{line, "malformed #define"};
    }
    if (Trim(rest).empty()) {
        return;
    }
    std::int64_t value = 0;
    try {
        TokenStream tokens(rest, symbols.known);
        value = tokens.Expression();
        if (!tokens.At(TokenKind::End) || !tokens.TakeDirectives().empty()) {
            tokens.Fail("malformed #define");
        }
    } catch (ParseError& error) {
        error.line = line;
        throw;
    }
    const long normalised = static_cast<long>(static_cast<std::int32_t>(value));
    symbols.known[std::string(name)] = normalised;
    symbols.defined[std::string(name)] = normalised;
}

}  // namespace

void ApplyDirective(const Lexer::Directive& directive, Symbols& symbols, bool inHeader)
{
    std::string_view rest = directive.text;
    const std::string_view keyword = TakeWord(rest);
    if (keyword == "define") {
        DefineSymbol(rest, directive.line, symbols);
    } else if (keyword == "include" && !inHeader) {
        // The quoted include is the identifiers header, already read; system
        // headers only declare what the symbol table knows.
    } else if (inHeader && (keyword == "ifndef" || keyword == "ifdef" || keyword == "endif" || keyword == "pragma" ||
                            keyword == "undef" || keyword == "else")) {
    } else {
        throw ParseError{directive.line, "unsupported directive #" + std::string(keyword)};
    }
}

// Line numbers of errors in the header are prefixed so they are not taken
// for lines of the script.
void ReadIdentifiersHeader(std::string_view header, Symbols& symbols)
{
    try {
        TokenStream tokens(header, symbols.known);
        for (const Lexer::Directive& directive : tokens.TakeDirectives()) {
            ApplyDirective(directive, symbols, true);
        }
        if (!tokens.At(TokenKind::End)) {
            tokens.Fail("text outside a #define");
        }
    } catch (ParseError& error) {
        error.message = "identifiers header: " + error.message;
        throw;
    }
}

}  // namespace sonvara::res::detail
