// The parser's view of the tokens: one token of look-ahead, the expected
// punctuation, and the expressions (numbers, symbols, `|`, `NOT x`,
// parentheses, unary minus).
#pragma once

#include "lexer.h"
#include "symbols.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sonvara::res::detail {

// Deeper nesting than any real script has; bounds the recursion on hostile input.
constexpr int kMaxNestingDepth = 64;

class TokenStream {
public:
    TokenStream(std::string_view text, const SymbolTable& symbols);

    const Token& Current() const { return m_current; }
    bool At(TokenKind kind) const { return m_current.kind == kind; }
    // Keywords are names of any case.
    bool AtKeyword(std::string_view keyword) const;

    Token Advance();

    std::vector<Lexer::Directive> TakeDirectives() { return m_lexer.TakeDirectives(); }

    [[noreturn]] void Fail(const std::string& message) const;

    void Expect(TokenKind kind, const char* what);
    void ExpectComma() { Expect(TokenKind::Comma, "','"); }
    bool SkipOptionalComma();
    std::string ExpectString();

    // A `|` chain of terms applied left to right to `initial`: a plain term
    // sets its bits, `NOT term` clears them, so styles can take bits away
    // from what the resource compiler implies.
    std::int64_t Expression(std::int64_t initial = 0, int depth = 0);

    int IntExpression() { return static_cast<int>(static_cast<std::int32_t>(Expression())); }

    std::uint32_t StyleExpression(std::uint32_t initial) { return static_cast<std::uint32_t>(Expression(initial)); }

private:
    std::int64_t Primary(int depth);

    Lexer m_lexer;
    const SymbolTable& m_symbols;
    Token m_current;
};

}  // namespace sonvara::res::detail
