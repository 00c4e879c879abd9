/*
 * Cuts the script text into tokens in one forward pass. Next skips blanks, comments and `#` lines,
 * then lets the first character of what remains choose how the token is read. The readers share
 * the position, the line count and the line-start flag, so each must leave the position just past
 * what it consumed. Directive lines never become tokens; they pile up aside until TakeDirectives
 * fetches them. Malformed input leaves through a thrown ParseError.
 */
#include "lexer.h"

#include <limits>
#include <utility>

namespace sonvara::res::detail {
namespace {

// The -1 is what ends a number in ReadNumber: 'f' gives 15 in base 16 but -1 in base 10.
int DigitValue(char c, unsigned base)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (base == 16 && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (base == 16 && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

Token Lexer::Next()
{
    SkipBlanksAndComments();
    Token token;
    // Set after the skip, so the token carries the line it starts on. At the end of the text the
    // default kind, End, is returned, and again on every later call.
    token.line = m_line;
    if (AtEnd()) {
        return token;
    }
    const char c = Peek();
    if (c == '"') {
        token.kind = TokenKind::String;
        token.text = ReadString();
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
        token.kind = TokenKind::Number;
        token.number = ReadNumber();
    } else if (IsNameStart(c)) {
        token.kind = TokenKind::Name;
        while (!AtEnd() && IsNameChar(Peek())) {
            token.text += Take();
        }
    } else {
        token.kind = PunctuationKind(c);
        Take();
    }
    return token;
}

std::vector<Lexer::Directive> Lexer::TakeDirectives() { return std::exchange(m_directives, {}); }

// Lines are counted here alone, so code that moves m_pos directly may only step over characters
// known not to be newlines. There is no bounds check: callers test AtEnd or Peek first.
char Lexer::Take()
{
    const char c = m_text[m_pos++];
    if (c == '\n') {
        ++m_line;
        m_atLineStart = true;
    }
    return c;
}

void Lexer::SkipBlanksAndComments()
{
    while (!AtEnd()) {
        const char c = Peek();
        if (c == '\n') {
            Take();
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            Take();
        } else if (c == '/' && Peek(1) == '/') {
            SkipToLineEnd();
        } else if (c == '/' && Peek(1) == '*') {
            SkipBlockComment();
        } else if (c == '#' && m_atLineStart) {
            ReadDirective();
        } else {
            // Blanks and comments leave the flag set, so an indented `#` still opens a directive.
            // After a token on the same line it does not, and PunctuationKind rejects it.
            m_atLineStart = false;
            return;
        }
    }
}

void Lexer::SkipToLineEnd()
{
    while (!AtEnd() && Peek() != '\n') {
        Take();
    }
}

void Lexer::SkipBlockComment()
{
    const int startLine = m_line;
    m_pos += 2;
    while (!AtEnd() && !(Peek() == '*' && Peek(1) == '/')) {
        Take();
    }
    if (AtEnd()) {
        throw ParseError{startLine, "unterminated comment"};
    }
    m_pos += 2;
}

void Lexer::ReadDirective()
{
    Directive directive;
    directive.line = m_line;
    Take();
    // The newline is left in place; the skipping loop takes it next, which counts the line.
    while (!AtEnd() && Peek() != '\n') {
        if (Peek() == '/' && Peek(1) == '/') {
            SkipToLineEnd();
            break;
        }
        directive.text += Take();
    }
    m_directives.push_back(std::move(directive));
}

// rc strings: "" stands for a quote; backslash escapes as in C, limited
// to the ones the resource compiler and our script use.
std::string Lexer::ReadString()
{
    const int startLine = m_line;
    Take();
    std::string value;
    for (;;) {
        if (AtEnd() || Peek() == '\n') {
            throw ParseError{startLine, "unterminated string"};
        }
        const char c = Take();
        if (c == '"') {
            // Peek yields a zero character at the end of the text, so a quote standing last closes
            // the string. The source "a""b" gives a"b.
            if (Peek() != '"') {
                return value;
            }
            Take();
            value += '"';
        } else if (c == '\\') {
            value += ReadEscape(startLine);
        } else {
            value += c;
        }
    }
}

char Lexer::ReadEscape(int startLine)
{
    if (AtEnd() || Peek() == '\n') {
        throw ParseError{startLine, "unterminated string"};
    }
    const char c = Take();
    switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case '\\': return '\\';
    case '"': return '"';
    default: throw ParseError{m_line, std::string("unknown escape \\") + c + " in string"};
    }
}

std::int64_t Lexer::ReadNumber()
{
    const int line = m_line;
    std::uint64_t value = 0;
    unsigned base = 10;
    if (Peek() == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
        base = 16;
        m_pos += 2;
    }
    bool anyDigit = false;
    while (!AtEnd()) {
        const int digit = DigitValue(Peek(), base);
        if (digit < 0) {
            break;
        }
        Take();
        anyDigit = true;
        value = value * base + static_cast<unsigned>(digit);
        // Checked after every digit, so the next multiplication starts from at most 32 bits and
        // cannot wrap the 64-bit value. 4294967295 passes, 4294967296 throws.
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            throw ParseError{line, "number out of range"};
        }
    }
    // Reached only by a bare `0x`, since Next calls this on a digit.
    if (!anyDigit) {
        throw ParseError{line, "malformed number"};
    }
    while (!AtEnd() && (Peek() == 'L' || Peek() == 'l' || Peek() == 'U' || Peek() == 'u')) {
        Take();
    }
    // After the suffix letters, 10UL is 10, but 12ab is an error instead of a number followed by a
    // name.
    if (!AtEnd() && IsNameChar(Peek())) {
        throw ParseError{line, "malformed number"};
    }
    return static_cast<std::int64_t>(value);
}

TokenKind Lexer::PunctuationKind(char c) const
{
    switch (c) {
    case ',': return TokenKind::Comma;
    case '|': return TokenKind::Or;
    case '-': return TokenKind::Minus;
    case '(': return TokenKind::LeftParen;
    case ')': return TokenKind::RightParen;
    case '{': return TokenKind::LeftBrace;
    case '}': return TokenKind::RightBrace;
    default: throw ParseError{m_line, std::string("unexpected character '") + c + "'"};
    }
}

}  // namespace sonvara::res::detail
