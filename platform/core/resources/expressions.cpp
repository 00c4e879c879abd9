/*
 * Feeds the parser one token at a time and evaluates integer expressions directly while reading,
 * without building a tree. Every check looks at the current token, and Advance alone replaces it.
 * A mismatch throws a ParseError carrying that token's line. The symbol table is held by
 * reference, so it must outlive the stream.
 */
#include "expressions.h"

#include <cctype>
#include <cstddef>
#include <utility>

namespace sonvara::res::detail {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

TokenStream::TokenStream(std::string_view text, const SymbolTable& symbols) : m_lexer(text), m_symbols(symbols)
{
    // Loads the first token, so the checks work straight after construction.
    Advance();
}

bool TokenStream::AtKeyword(std::string_view keyword) const
{
    return At(TokenKind::Name) && EqualsIgnoringCase(m_current.text, keyword);
}

Token TokenStream::Advance()
{
    Token previous = std::move(m_current);
    m_current = m_lexer.Next();
    return previous;
}

void TokenStream::Fail(const std::string& message) const { throw ParseError{m_current.line, message}; }

void TokenStream::Expect(TokenKind kind, const char* what)
{
    if (!At(kind)) {
        Fail(std::string("expected ") + what);
    }
    Advance();
}

bool TokenStream::SkipOptionalComma()
{
    if (At(TokenKind::Comma)) {
        Advance();
        return true;
    }
    return false;
}

std::string TokenStream::ExpectString()
{
    if (!At(TokenKind::String)) {
        Fail("expected a string");
    }
    return Advance().text;
}

// Order matters, as there is no precedence between terms: from 0, 5 | NOT 1 gives 4, while NOT 1 |
// 5 gives 5.
std::int64_t TokenStream::Expression(std::int64_t initial, int depth)
{
    std::int64_t value = initial;
    for (;;) {
        if (AtKeyword("NOT")) {
            Advance();
            value &= ~Primary(depth);
        } else {
            value |= Primary(depth);
        }
        if (!At(TokenKind::Or)) {
            return value;
        }
        Advance();
    }
}

// Only a minus sign or a parenthesis raises the depth; a long | chain loops in Expression and
// costs no recursion.
std::int64_t TokenStream::Primary(int depth)
{
    if (depth > kMaxNestingDepth) {
        Fail("expression nested too deeply");
    }
    if (At(TokenKind::Number)) {
        return Advance().number;
    }
    if (At(TokenKind::Minus)) {
        Advance();
        return -Primary(depth + 1);
    }
    if (At(TokenKind::LeftParen)) {
        Advance();
        // Starts from 0, so the outer initial bits do not leak into the parenthesised value.
        const std::int64_t value = Expression(0, depth + 1);
        Expect(TokenKind::RightParen, "')'");
        return value;
    }
    if (At(TokenKind::Name)) {
        const auto found = m_symbols.find(m_current.text);
        if (found == m_symbols.end()) {
            Fail("unknown symbol '" + m_current.text + "'");
        }
        Advance();
        return found->second;
    }
    Fail("expected a number or a symbol");
}

}  // namespace sonvara::res::detail
