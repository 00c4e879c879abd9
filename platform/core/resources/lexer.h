// The tokens of the resource-compiler language and the lexer that makes them.
// The text is untrusted (truncated or fuzzed scripts): every failure is a
// ParseError with the line it was met on.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sonvara::res::detail {

enum class TokenKind { End, Name, Number, String, Comma, Or, Minus, LeftParen, RightParen, LeftBrace, RightBrace };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;  // name as written, or the string with its escapes resolved
    std::int64_t number = 0;
    int line = 0;
};

struct ParseError {
    int line;
    std::string message;
};

inline bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

inline bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Splits text into tokens and hands `#` directive lines to the caller.
class Lexer {
public:
    explicit Lexer(std::string_view text) : m_text(text) {}

    // A directive line, without its `#` and without a trailing comment.
    struct Directive {
        std::string text;
        int line = 0;
    };

    // Reads the next token; directive lines met on the way are collected.
    Token Next();

    std::vector<Directive> TakeDirectives();

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek(std::size_t ahead = 0) const { return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0'; }
    char Take();

    void SkipBlanksAndComments();
    void SkipToLineEnd();
    void SkipBlockComment();
    void ReadDirective();
    std::string ReadString();
    char ReadEscape(int startLine);
    std::int64_t ReadNumber();
    TokenKind PunctuationKind(char c) const;

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
    bool m_atLineStart = true;
    std::vector<Directive> m_directives;
};

}  // namespace sonvara::res::detail
