// Reader of the resource-compiler language, cut to what res/sonvara.rc uses.
// It is fed untrusted text (truncated or fuzzed scripts), so every failure is
// a message with the line number and no input can crash it or recurse without
// bound.
#include "resource_script.h"

#include "winapi.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

namespace sonvara::res {
namespace {

// #name keeps the spelling as text, while the cast takes the value, so the two cannot drift apart.
#define SONVARA_RC_SYMBOL(name) {#name, static_cast<std::int64_t>(name)}

// The names the resource compiler knows from the system headers, with the
// values of our own declarations of them.
struct KnownSymbol {
    const char* name;
    std::int64_t value;
};

// Names missing from this table and from the scripts' own #defines fail as unknown symbols, so a
// script that uses a new system constant needs an entry here.
const KnownSymbol kSystemSymbols[] = {
    SONVARA_RC_SYMBOL(WS_OVERLAPPED),   SONVARA_RC_SYMBOL(WS_POPUP),        SONVARA_RC_SYMBOL(WS_CHILD),
    SONVARA_RC_SYMBOL(WS_MINIMIZE),     SONVARA_RC_SYMBOL(WS_VISIBLE),      SONVARA_RC_SYMBOL(WS_DISABLED),
    SONVARA_RC_SYMBOL(WS_CLIPSIBLINGS), SONVARA_RC_SYMBOL(WS_CLIPCHILDREN), SONVARA_RC_SYMBOL(WS_MAXIMIZE),
    SONVARA_RC_SYMBOL(WS_CAPTION),      SONVARA_RC_SYMBOL(WS_BORDER),       SONVARA_RC_SYMBOL(WS_DLGFRAME),
    SONVARA_RC_SYMBOL(WS_VSCROLL),      SONVARA_RC_SYMBOL(WS_HSCROLL),      SONVARA_RC_SYMBOL(WS_SYSMENU),
    SONVARA_RC_SYMBOL(WS_THICKFRAME),   SONVARA_RC_SYMBOL(WS_GROUP),        SONVARA_RC_SYMBOL(WS_TABSTOP),
    SONVARA_RC_SYMBOL(WS_MINIMIZEBOX),  SONVARA_RC_SYMBOL(WS_MAXIMIZEBOX),

    SONVARA_RC_SYMBOL(WS_EX_DLGMODALFRAME), SONVARA_RC_SYMBOL(WS_EX_TOPMOST), SONVARA_RC_SYMBOL(WS_EX_CLIENTEDGE),
    SONVARA_RC_SYMBOL(WS_EX_STATICEDGE),    SONVARA_RC_SYMBOL(WS_EX_APPWINDOW),

    SONVARA_RC_SYMBOL(DS_SETFONT), SONVARA_RC_SYMBOL(DS_MODALFRAME), SONVARA_RC_SYMBOL(DS_CENTER),

    SONVARA_RC_SYMBOL(BS_PUSHBUTTON), SONVARA_RC_SYMBOL(BS_DEFPUSHBUTTON), SONVARA_RC_SYMBOL(BS_CHECKBOX),
    SONVARA_RC_SYMBOL(BS_AUTOCHECKBOX),

    SONVARA_RC_SYMBOL(SS_LEFT), SONVARA_RC_SYMBOL(SS_CENTER), SONVARA_RC_SYMBOL(SS_RIGHT),
    SONVARA_RC_SYMBOL(SS_ICON), SONVARA_RC_SYMBOL(SS_CENTERIMAGE), SONVARA_RC_SYMBOL(SS_NOPREFIX),

    SONVARA_RC_SYMBOL(TBS_HORZ), SONVARA_RC_SYMBOL(TBS_AUTOTICKS), SONVARA_RC_SYMBOL(TBS_VERT),
    SONVARA_RC_SYMBOL(TBS_BOTH), SONVARA_RC_SYMBOL(TBS_NOTICKS),

    SONVARA_RC_SYMBOL(VS_VERSION_INFO), SONVARA_RC_SYMBOL(VS_FF_DEBUG), SONVARA_RC_SYMBOL(VOS__WINDOWS32),
    SONVARA_RC_SYMBOL(VFT_APP),         SONVARA_RC_SYMBOL(VFT2_UNKNOWN), SONVARA_RC_SYMBOL(DEFAULT_CHARSET),

    SONVARA_RC_SYMBOL(LANG_GERMAN),  SONVARA_RC_SYMBOL(SUBLANG_GERMAN),     SONVARA_RC_SYMBOL(SUBLANG_DEFAULT),
    SONVARA_RC_SYMBOL(LANG_ENGLISH), SONVARA_RC_SYMBOL(SUBLANG_ENGLISH_US),

    SONVARA_RC_SYMBOL(IDOK), SONVARA_RC_SYMBOL(IDCANCEL),
// <windows.h> leaves this one to the framework's headers, as res/resource.h does.
#ifdef IDC_STATIC
    SONVARA_RC_SYMBOL(IDC_STATIC),
#endif
};

#undef SONVARA_RC_SYMBOL

// What the resource compiler adds on its own.
constexpr std::uint32_t kControlImpliedStyle = WS_CHILD | WS_VISIBLE;
// Both the style of an ICON statement that gives none and the starting bits for one that does.
constexpr std::uint32_t kIconControlDefaultStyle = SS_ICON | WS_CHILD | WS_VISIBLE;
// Holds for dialogs without a STYLE statement; STYLE replaces it rather than adding to it.
constexpr std::uint32_t kDialogDefaultStyle = WS_POPUP | WS_BORDER | WS_SYSMENU;
// A language identifier keeps the primary language in its low 10 bits and the sublanguage above
// them.
constexpr int kSublanguageShift = 10;

// Deeper nesting than any real script has; bounds the recursion on hostile input.
constexpr int kMaxNestingDepth = 64;

// Tokens

enum class TokenKind { End, Name, Number, String, Comma, Or, Minus, LeftParen, RightParen, LeftBrace, RightBrace };

// A default token is the End token. The text is filled for names and strings, the number for
// numbers, and the line is the one where the token starts.
struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;  // name as written, or the string with its escapes resolved
    std::int64_t number = 0;
    int line = 0;
};

// Thrown by the lexer and the parsers alike and turned into the caller's message in
// ParseResourceScript. The fields stay writable because the header's readers correct the line or
// the message and rethrow.
struct ParseError {
    int line;
    std::string message;
};

bool IsNameStart(char c) {
    // The cast matters: the <cctype> functions are undefined for negative values, which a plain
    // char above 127 can have.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Used for the script's keywords. Symbol names and directive names are compared exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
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

// Splits text into tokens and hands `#` directive lines to the caller.
class Lexer {
public:
    // The lexer keeps a view, so the text must outlive it.
    explicit Lexer(std::string_view text) : m_text(text) {}

    // A directive line, without its `#` and without a trailing comment.
    struct Directive {
        std::string text;
        int line = 0;
    };

    // Reads the next token; directive lines met on the way are collected.
    Token Next() {
        // Skipping comes first so that the token gets its own line number, and so that directives
        // standing before it are collected by the time it is returned.
        SkipBlanksAndComments();
        Token token;
        token.line = m_line;
        if (AtEnd()) {
            // At the end of the text each further call gives End again, so callers may look as
            // often as they like.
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

    // The exchange leaves an empty list behind, so a directive is handed over once.
    std::vector<Directive> TakeDirectives() { return std::exchange(m_directives, {}); }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    // Looking past the end gives '\0', which lets two-character checks go without bounds tests.
    // The text may hold a real '\0' too, so the loops ask AtEnd for the end.
    char Peek(std::size_t ahead = 0) const { return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0'; }
    // Must not be called at the end. Line counting happens here, so code that moves m_pos directly
    // may do so just over characters known not to be newlines.
    char Take() {
        const char c = m_text[m_pos++];
        if (c == '\n') {
            ++m_line;
            m_atLineStart = true;
        }
        return c;
    }

    void SkipBlanksAndComments() {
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
                // Blanks and comments leave m_atLineStart alone, so an indented # still opens a
                // directive. After a token on the same line it does not, and PunctuationKind
                // rejects it.
                ReadDirective();
            } else {
                m_atLineStart = false;
                return;
            }
        }
    }

    void SkipToLineEnd() {
        // The newline is left in place for the caller to take, which counts the line.
        while (!AtEnd() && Peek() != '\n') {
            Take();
        }
    }

    void SkipBlockComment() {
        // Kept for the error, which then points at the comment's opening rather than at the end of
        // the text.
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

    void ReadDirective() {
        Directive directive;
        directive.line = m_line;
        Take();
        while (!AtEnd() && Peek() != '\n') {
            if (Peek() == '/' && Peek(1) == '/') {
                // Line comments are cut here; a block comment stays in the text and is skipped
                // when DefineSymbol lexes the value.
                SkipToLineEnd();
                break;
            }
            directive.text += Take();
        }
        m_directives.push_back(std::move(directive));
    }

    // rc strings: "" stands for a quote; backslash escapes as in C, limited
    // to the ones the resource compiler and our script use.
    std::string ReadString() {
        const int startLine = m_line;
        Take();
        std::string value;
        for (;;) {
            // A string may not run over a line end, so a forgotten quote is reported on its own
            // line instead of swallowing the lines after it.
            if (AtEnd() || Peek() == '\n') {
                throw ParseError{startLine, "unterminated string"};
            }
            const char c = Take();
            if (c == '"') {
                // One quote of look-ahead tells the end from a doubled quote: "a""b" reads as a"b,
                // while "a" "b" with a blank between gives two strings.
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

    char ReadEscape(int startLine) {
        if (AtEnd() || Peek() == '\n') {
            throw ParseError{startLine, "unterminated string"};
        }
        const char c = Take();
        switch (c) {
            case 'n':
                return '\n';
            case 't':
                return '\t';
            case 'r':
                return '\r';
            case '\\':
                return '\\';
            case '"':
                return '"';
            default:
                // Escapes outside this list are refused rather than passed through, so none can
                // silently change a text.
                throw ParseError{m_line, std::string("unknown escape \\") + c + " in string"};
        }
    }

    std::int64_t ReadNumber() {
        const int line = m_line;
        std::uint64_t value = 0;
        unsigned base = 10;
        // Just 0x selects another base. A leading zero alone does not mean octal: 010 reads as 10.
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
            // Tested after each digit, so the 64-bit value cannot wrap: it was at most 4294967295
            // before being multiplied by 10 or 16. For 4294967296, the last step computes
            // 429496729 * 10 + 6 and throws.
            if (value > std::numeric_limits<std::uint32_t>::max()) {
                throw ParseError{line, "number out of range"};
            }
        }
        // Catches a bare 0x with no digit behind it.
        if (!anyDigit) {
            throw ParseError{line, "malformed number"};
        }
        // The C suffixes for long and unsigned are accepted in any number and change nothing.
        while (!AtEnd() && (Peek() == 'L' || Peek() == 'l' || Peek() == 'U' || Peek() == 'u')) {
            Take();
        }
        // Makes 12ab one malformed number instead of the number 12 followed by a name.
        if (!AtEnd() && IsNameChar(Peek())) {
            throw ParseError{line, "malformed number"};
        }
        return static_cast<std::int64_t>(value);
    }

    // Gives -1 for a character that is no digit in this base, which ends the number: 'a' is 10 in
    // base 16 and -1 in base 10.
    static int DigitValue(char c, unsigned base) {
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

    TokenKind PunctuationKind(char c) const {
        switch (c) {
            case ',':
                return TokenKind::Comma;
            case '|':
                return TokenKind::Or;
            case '-':
                return TokenKind::Minus;
            case '(':
                return TokenKind::LeftParen;
            case ')':
                return TokenKind::RightParen;
            case '{':
                return TokenKind::LeftBrace;
            case '}':
                return TokenKind::RightBrace;
            default:
                throw ParseError{m_line, std::string("unexpected character '") + c + "'"};
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
    // Starts true so that a directive may stand on the very first line.
    bool m_atLineStart = true;
    std::vector<Directive> m_directives;
};

// Expressions: numbers, symbols, `|`, `NOT x`, parentheses, unary minus.

using SymbolTable = std::map<std::string, long>;

// A view of the lexer with one token of look-ahead, which is all the grammar needs. Directives in
// front of the current token are already waiting in the lexer, so a parser must apply them before
// it evaluates that token.
class TokenStream {
public:
    TokenStream(std::string_view text, const SymbolTable& symbols) : m_lexer(text), m_symbols(symbols) {
        // Reads the first token at once, so the constructor itself can throw a ParseError.
        Advance();
    }

    const Token& Current() const { return m_current; }
    bool At(TokenKind kind) const { return m_current.kind == kind; }
    bool AtKeyword(std::string_view keyword) const {
        // The kind is checked too, so a quoted "BEGIN" is never taken for the keyword.
        return At(TokenKind::Name) && EqualsIgnoringCase(m_current.text, keyword);
    }

    Token Advance() {
        Token previous = std::move(m_current);
        m_current = m_lexer.Next();
        return previous;
    }

    std::vector<Lexer::Directive> TakeDirectives() { return m_lexer.TakeDirectives(); }

    // Reports the line of the token not yet consumed. Being noreturn, it lets Primary end in a
    // call to it without returning a value.
    [[noreturn]] void Fail(const std::string& message) const { throw ParseError{m_current.line, message}; }

    void Expect(TokenKind kind, const char* what) {
        if (!At(kind)) {
            Fail(std::string("expected ") + what);
        }
        Advance();
    }

    void ExpectComma() { Expect(TokenKind::Comma, "','"); }

    bool SkipOptionalComma() {
        if (At(TokenKind::Comma)) {
            Advance();
            return true;
        }
        return false;
    }

    std::string ExpectString() {
        if (!At(TokenKind::String)) {
            Fail("expected a string");
        }
        return Advance().text;
    }

    // A `|` chain of terms applied left to right to `initial`: a plain term
    // sets its bits, `NOT term` clears them, so styles can take bits away
    // from what the resource compiler implies.
    std::int64_t Expression(std::int64_t initial = 0, int depth = 0) {
        std::int64_t value = initial;
        for (;;) {
            if (AtKeyword("NOT")) {
                Advance();
                // NOT covers the one term after it: with A = 1 and B = 2, an initial 3 and "NOT A
                // | B" go 3, 2, 2. A later plain term can set a bit again that NOT has cleared.
                value &= ~Primary(depth);
            } else {
                value |= Primary(depth);
            }
            if (!At(TokenKind::Or)) {
                // A token other than | ends the chain and stays current for the caller to judge.
                return value;
            }
            Advance();
        }
    }

    // Keeps the low 32 bits as a signed number, so 0xFFFFFFFF and -1 both give -1.
    int IntExpression() { return static_cast<int>(static_cast<std::int32_t>(Expression())); }

    std::uint32_t StyleExpression(std::uint32_t initial) {
        // A symbol with its top bit set is stored as a negative number, so OR-ing it in fills the
        // upper half of the 64-bit value; the cast drops that half and leaves the 32 style bits.
        return static_cast<std::uint32_t>(Expression(initial));
    }

private:
    std::int64_t Primary(int depth) {
        // Parentheses and minus signs each add one level, so 64 of them around a number pass and
        // the 65th fails before the stack can grow further.
        if (depth > kMaxNestingDepth) {
            Fail("expression nested too deeply");
        }
        if (At(TokenKind::Number)) {
            return Advance().number;
        }
        if (At(TokenKind::Minus)) {
            Advance();
            // The minus applies to the next term alone: "-1 | 2" is (-1) | 2.
            return -Primary(depth + 1);
        }
        if (At(TokenKind::LeftParen)) {
            Advance();
            // Starts from 0, not from the outer value, so the bits inside are gathered on their
            // own: "NOT (A | B)" clears both, while "(NOT A)" is 0.
            const std::int64_t value = Expression(0, depth + 1);
            Expect(TokenKind::RightParen, "')'");
            return value;
        }
        if (At(TokenKind::Name)) {
            const auto found = m_symbols.find(m_current.text);
            if (found == m_symbols.end()) {
                Fail("unknown symbol '" + m_current.text + "'");
            }
            // The iterator survives this call: advancing may collect new directives, but the table
            // changes only when they are applied.
            Advance();
            return found->second;
        }
        Fail("expected a number or a symbol");
    }

    Lexer m_lexer;
    // A reference, so names defined while the script is being parsed are known to the expressions
    // that follow. The table must outlive the stream.
    const SymbolTable& m_symbols;
    Token m_current;
};

// The identifiers header: `#define NAME value` lines; every other line of the
// preprocessor (guards, conditionals) carries no identifier and is passed over.

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// Cuts the leading word off `text` and returns it. When the text starts with something else, the
// word is empty and the text is merely trimmed.
std::string_view TakeWord(std::string_view& text) {
    text = Trim(text);
    std::size_t end = 0;
    while (end < text.size() && IsNameChar(text[end])) {
        ++end;
    }
    std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

// The names an expression may use: the system's and those defined so far.
struct Symbols {
    SymbolTable known;
    // Refers to the result's own table, so the caller gets the identifiers from the header and the
    // script without the system names.
    SymbolTable& defined;
};

// Evaluates the value of a #define; a name without a value (an include
// guard) defines nothing that a script could use.
void DefineSymbol(std::string_view definition, int line, Symbols& symbols) {
    std::string_view rest = definition;
    const std::string_view name = TakeWord(rest);
    // TakeWord also accepts a leading digit, so the first character is checked again here to
    // refuse a name such as 1X.
    if (name.empty() || !IsNameStart(name.front())) {
        throw ParseError{line, "malformed #define"};
    }
    if (Trim(rest).empty()) {
        return;
    }
    std::int64_t value = 0;
    try {
        // The value is a full expression over the names known at this point, so a #define may
        // build on earlier ones but not on later ones.
        TokenStream tokens(rest, symbols.known);
        value = tokens.Expression();
        // The value must use up the whole text; anything left over makes the definition malformed.
        if (!tokens.At(TokenKind::End) || !tokens.TakeDirectives().empty()) {
            tokens.Fail("malformed #define");
        }
    } catch (ParseError& error) {
        // The inner stream counts its lines from 1, so its number is replaced by the directive's.
        // Catching by reference lets the bare throw pass on the changed error.
        error.line = line;
        throw;
    }
    // Wraps to a signed 32-bit number, so 0xFFFFFFFF is stored as -1 whether long has 32 or 64
    // bits. Defining a name again replaces its value.
    const long normalised = static_cast<long>(static_cast<std::int32_t>(value));
    symbols.known[std::string(name)] = normalised;
    symbols.defined[std::string(name)] = normalised;
}

// In the header, conditionals are passed over and not evaluated, so definitions in both branches
// of an #ifdef take effect and the later one wins. In the script those directives are errors.
void ApplyDirective(const Lexer::Directive& directive, Symbols& symbols, bool inHeader) {
    std::string_view rest = directive.text;
    const std::string_view keyword = TakeWord(rest);
    if (keyword == "define") {
        DefineSymbol(rest, directive.line, symbols);
    } else if (keyword == "include" && !inHeader) {
        // The quoted include is the identifiers header, already read; system
        // headers only declare what the symbol table knows.
    } else if (inHeader && (keyword == "ifndef" || keyword == "ifdef" || keyword == "endif" ||
                            keyword == "pragma" || keyword == "undef" || keyword == "else")) {
    } else {
        throw ParseError{directive.line, "unsupported directive #" + std::string(keyword)};
    }
}

// Line numbers of errors in the header are prefixed so they are not taken
// for lines of the script.
void ReadIdentifiersHeader(std::string_view header, Symbols& symbols) {
    try {
        TokenStream tokens(header, symbols.known);
        // A well-formed header is nothing but directives, so the stream's constructor has already
        // run to the end and collected them all. They are applied in file order, which lets one
        // definition use another.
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

// The script

class ScriptParser {
public:
    ScriptParser(std::string_view script, Symbols& symbols, ResourceScript& result)
        : m_symbols(symbols), m_tokens(script, symbols.known), m_result(result) {}

    void Parse() {
        for (;;) {
            // Comes before the end check so that directives behind the last statement are still
            // applied, and before Statement so that its names are known.
            ApplyDirectives();
            if (m_tokens.At(TokenKind::End)) {
                return;
            }
            Statement();
        }
    }

private:
    void ApplyDirectives() {
        for (const Lexer::Directive& directive : m_tokens.TakeDirectives()) {
            ApplyDirective(directive, m_symbols, false);
        }
    }

    void Statement() {
        if (m_tokens.AtKeyword("LANGUAGE")) {
            m_tokens.Advance();
            m_language = LanguageArguments();
        } else if (m_tokens.AtKeyword("STRINGTABLE")) {
            m_tokens.Advance();
            StringTable();
        } else {
            // Read before the id is consumed; afterwards the current token may stand on a later
            // line, and a duplicate would be reported there.
            const int line = m_tokens.Current().line;
            const int id = m_tokens.IntExpression();
            Resource(id, line);
        }
    }

    int LanguageArguments() {
        const int language = m_tokens.IntExpression();
        m_tokens.ExpectComma();
        const int sublanguage = m_tokens.IntExpression();
        // Language 9 with sublanguage 1 gives (1 << 10) | 9 = 1033, or 0x409.
        return (sublanguage << kSublanguageShift) | language;
    }

    void Resource(int id, int line) {
        if (m_tokens.AtKeyword("ICON")) {
            m_tokens.Advance();
            // The check must come before the line below, where operator[] would create or
            // overwrite the entry.
            Claim(m_result.iconFiles, id, line, "icon");
            m_result.iconFiles[id] = m_tokens.ExpectString();
        } else if (m_tokens.AtKeyword("DIALOG") || m_tokens.AtKeyword("DIALOGEX")) {
            const bool extended = m_tokens.AtKeyword("DIALOGEX");
            m_tokens.Advance();
            Claim(m_result.dialogs, id, line, "dialog");
            DialogTemplate& dialog = m_result.dialogs[id];
            dialog.id = id;
            // Set before the body is read, because Font decides by it whether the extra font
            // fields are allowed.
            dialog.extended = extended;
            Dialog(dialog);
        } else if (m_tokens.AtKeyword("VERSIONINFO")) {
            m_tokens.Advance();
            // The version resource is not stored by id, so a flag takes the place of Claim and a
            // second one fails whatever its id.
            if (m_sawVersion) {
                m_tokens.Fail("second VERSIONINFO");
            }
            m_sawVersion = true;
            VersionResource();
        } else {
            m_tokens.Fail("unknown resource type");
        }
    }

    template <typename Map>
    void Claim(const Map& resources, int id, int line, const char* kind) {
        // Checks and does not insert. The line is passed in because the stream has already moved
        // beyond the id.
        if (resources.count(id) != 0) {
            throw ParseError{line, std::string("duplicate ") + kind + " " + std::to_string(id)};
        }
    }

    void Begin() {
        if (m_tokens.AtKeyword("BEGIN") || m_tokens.At(TokenKind::LeftBrace)) {
            m_tokens.Advance();
            return;
        }
        m_tokens.Fail("expected BEGIN");
    }

    bool AtEndOfBlock() const { return m_tokens.AtKeyword("END") || m_tokens.At(TokenKind::RightBrace); }

    // Inside a block: either its end, or the caller reads another entry.
    bool BlockGoesOn() {
        ApplyDirectives();
        if (AtEndOfBlock()) {
            // The closing token is consumed here, so when a block's loop ends the stream stands
            // behind the block.
            m_tokens.Advance();
            return false;
        }
        // Gives a script cut off inside a block this message, where the entry's reader would
        // otherwise complain of an unknown statement.
        if (m_tokens.At(TokenKind::End)) {
            m_tokens.Fail("missing END");
        }
        return true;
    }

    // DIALOG / DIALOGEX

    void Dialog(DialogTemplate& dialog) {
        // Takes the language of the last LANGUAGE statement before the dialog. One inside the
        // dialog's header overrides it for this dialog and leaves m_language unchanged.
        dialog.language = m_language;
        dialog.x = m_tokens.IntExpression();
        m_tokens.ExpectComma();
        dialog.y = m_tokens.IntExpression();
        m_tokens.ExpectComma();
        dialog.cx = m_tokens.IntExpression();
        m_tokens.ExpectComma();
        dialog.cy = m_tokens.IntExpression();

        dialog.style = kDialogDefaultStyle;
        bool hasCaption = false;
        bool hasFont = false;
        // The optional statements may come in any order, and a repeated one replaces the earlier.
        // The first token that is none of them ends the loop and has to open the block.
        for (;;) {
            ApplyDirectives();
            if (m_tokens.AtKeyword("STYLE")) {
                m_tokens.Advance();
                // Starts from 0, so bits of the default style that the script wants must be
                // written out.
                dialog.style = m_tokens.StyleExpression(0);
            } else if (m_tokens.AtKeyword("EXSTYLE")) {
                m_tokens.Advance();
                dialog.exStyle = m_tokens.StyleExpression(0);
            } else if (m_tokens.AtKeyword("CAPTION")) {
                m_tokens.Advance();
                dialog.caption = m_tokens.ExpectString();
                hasCaption = true;
            } else if (m_tokens.AtKeyword("FONT")) {
                m_tokens.Advance();
                Font(dialog);
                hasFont = true;
            } else if (m_tokens.AtKeyword("LANGUAGE")) {
                m_tokens.Advance();
                dialog.language = LanguageArguments();
            } else {
                break;
            }
        }
        // The resource compiler implies these from the statements present.
        if (hasCaption) {
            // Added after the loop so that a STYLE written behind CAPTION cannot wipe the bit out
            // again. The font bit below follows the same rule.
            dialog.style |= WS_CAPTION;
        }
        if (hasFont) {
            dialog.style |= DS_SETFONT;
        }

        Begin();
        while (BlockGoesOn()) {
            dialog.controls.push_back(Control());
        }
    }

    void Font(DialogTemplate& dialog) {
        dialog.fontPointSize = m_tokens.IntExpression();
        m_tokens.ExpectComma();
        dialog.fontFace = m_tokens.ExpectString();
        // The test of `extended` comes first, so in a plain DIALOG the comma is not consumed and
        // Begin then rejects it. Each further field can be left out together with those after it,
        // which keep the template's defaults.
        if (!dialog.extended || !m_tokens.SkipOptionalComma()) {
            return;
        }
        dialog.fontWeight = m_tokens.IntExpression();
        if (!m_tokens.SkipOptionalComma()) {
            return;
        }
        dialog.fontItalic = m_tokens.IntExpression() != 0;
        if (!m_tokens.SkipOptionalComma()) {
            return;
        }
        dialog.fontCharset = m_tokens.IntExpression();
    }

    ControlTemplate Control() {
        ControlTemplate control;
        if (m_tokens.AtKeyword("CONTROL")) {
            m_tokens.Advance();
            control.text = m_tokens.ExpectString();
            m_tokens.ExpectComma();
            control.id = m_tokens.IntExpression();
            m_tokens.ExpectComma();
            control.className = m_tokens.ExpectString();
            m_tokens.ExpectComma();
            // Starts from the child and visible bits, 0x50000000, so "NOT WS_VISIBLE" takes away
            // 0x10000000 and leaves a hidden child, 0x40000000.
            control.style = m_tokens.StyleExpression(kControlImpliedStyle);
            m_tokens.ExpectComma();
            Rectangle(control);
            if (m_tokens.SkipOptionalComma()) {
                control.exStyle = m_tokens.StyleExpression(0);
            }
        } else if (m_tokens.AtKeyword("ICON")) {
            m_tokens.Advance();
            control.className = "Static";
            // An ICON names its picture first and its own id second, where CONTROL has a text in
            // the first place.
            control.iconId = m_tokens.IntExpression();
            m_tokens.ExpectComma();
            control.id = m_tokens.IntExpression();
            m_tokens.ExpectComma();
            Rectangle(control);
            // Stands when no style follows. A given style starts from the same bits, and an
            // extended style can come only after it.
            control.style = kIconControlDefaultStyle;
            if (m_tokens.SkipOptionalComma()) {
                control.style = m_tokens.StyleExpression(kIconControlDefaultStyle);
                if (m_tokens.SkipOptionalComma()) {
                    control.exStyle = m_tokens.StyleExpression(0);
                }
            }
        } else {
            m_tokens.Fail("unknown control statement");
        }
        return control;
    }

    void Rectangle(ControlTemplate& control) {
        control.x = m_tokens.IntExpression();
        m_tokens.ExpectComma();
        control.y = m_tokens.IntExpression();
        m_tokens.ExpectComma();
        control.cx = m_tokens.IntExpression();
        m_tokens.ExpectComma();
        control.cy = m_tokens.IntExpression();
    }

    // STRINGTABLE

    void StringTable() {
        Begin();
        while (BlockGoesOn()) {
            const int line = m_tokens.Current().line;
            const int id = m_tokens.IntExpression();
            // The comma is optional here: 5 "x" and 5, "x" define the same string.
            m_tokens.SkipOptionalComma();
            Claim(m_result.strings, id, line, "string");
            m_result.strings[id] = m_tokens.ExpectString();
        }
    }

    // VERSIONINFO

    void VersionResource() {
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
                // The expression is evaluated so that mistakes in it are still reported, but its
                // value is dropped.
                m_tokens.Expression();
            } else {
                break;
            }
        }
        VersionBlockBody(false, 0);
    }

    // a,b,c,d -> "a.b.c.d"; each part is a 16-bit word.
    std::string VersionNumber() {
        constexpr int kVersionParts = 4;
        constexpr std::int64_t kWordMask = 0xFFFF;
        std::string version;
        for (int part = 0; part < kVersionParts; ++part) {
            if (part > 0) {
                m_tokens.ExpectComma();
                version += '.';
            }
            version += std::to_string(m_tokens.Expression() & kWordMask);
        }
        return version;
    }

    // The values of a block count as version strings only inside StringFileInfo.
    void VersionBlockBody(bool inStringFileInfo, int depth) {
        // Blocks recurse through this method, so it needs the same kind of bound as the
        // expressions.
        if (depth > kMaxNestingDepth) {
            m_tokens.Fail("blocks nested too deeply");
        }
        Begin();
        while (BlockGoesOn()) {
            if (m_tokens.AtKeyword("BLOCK")) {
                m_tokens.Advance();
                const std::string name = m_tokens.ExpectString();
                // Once set, the flag is passed down, so a language block within StringFileInfo
                // inherits it, while sibling blocks do not. The name is compared with its exact
                // case.
                VersionBlockBody(inStringFileInfo || name == "StringFileInfo", depth + 1);
            } else if (m_tokens.AtKeyword("VALUE")) {
                m_tokens.Advance();
                VersionValue(inStringFileInfo);
            } else {
                m_tokens.Fail("expected BLOCK or VALUE");
            }
        }
    }

    void VersionValue(bool inStringFileInfo) {
        const std::string key = m_tokens.ExpectString();
        std::string text;
        // Strings are joined without a separator, so "k", "a", "b" stores "ab" under k. Numbers
        // among them are evaluated and dropped.
        while (m_tokens.SkipOptionalComma()) {
            if (m_tokens.At(TokenKind::String)) {
                text += m_tokens.Advance().text;
            } else {
                m_tokens.Expression();
            }
        }
        // Values elsewhere are parsed for their form alone. Within StringFileInfo a repeated key
        // keeps the last text, even from another language's block.
        if (inStringFileInfo) {
            m_result.version.strings[key] = text;
        }
    }

    Symbols& m_symbols;
    TokenStream m_tokens;
    ResourceScript& m_result;
    // Dialogs that come before any LANGUAGE statement get 0.
    int m_language = 0;
    bool m_sawVersion = false;
};

SymbolTable SystemSymbols() {
    SymbolTable symbols;
    for (const KnownSymbol& symbol : kSystemSymbols) {
        // The same wrap to signed 32 bits as in DefineSymbol, so a system name and a script's own
        // #define of equal bits hold equal numbers.
        symbols[symbol.name] = static_cast<long>(static_cast<std::int32_t>(symbol.value));
    }
    return symbols;
}

void Report(std::string* error, std::string message) {
    // A caller that does not want the message may pass null.
    if (error != nullptr) {
        *error = std::move(message);
    }
}

}  // namespace

// Reads the header before the script, because the script's ids are names defined there. The result
// is handed out only if both parse to the end; a parse error or a lack of memory gives nullopt and
// never part of a script.
std::optional<ResourceScript> ParseResourceScript(std::string_view script, std::string_view identifiersHeader,
                                                  std::string* error) {
    try {
        ResourceScript result;
        // Built anew for each call, so definitions of one script do not reach the next. It holds a
        // reference into `result`, which therefore has to stay in place until parsing is done.
        Symbols symbols{SystemSymbols(), result.symbols};
        ReadIdentifiersHeader(identifiersHeader, symbols);
        ScriptParser(script, symbols, result).Parse();
        // Clears an old message, so after a success the caller's string is empty.
        Report(error, {});
        return result;
    } catch (const ParseError& failure) {
        Report(error, "line " + std::to_string(failure.line) + ": " + failure.message);
    } catch (const std::bad_alloc&) {
        Report(error, "out of memory");
    }
    return std::nullopt;
}

}  // namespace sonvara::res
