// DIALOG and DIALOGEX: the dialog's own statements, then its controls.
#include "script_parser.h"

#include "winapi.h"

#include <cstdint>

namespace sonvara::res::detail {
namespace {

// What the resource compiler adds on its own.
constexpr std::uint32_t kControlImpliedStyle = WS_CHILD | WS_VISIBLE;
// Also the starting value when an ICON statement gives its own style, so the given bits join these
// and only NOT removes one.
constexpr std::uint32_t kIconControlDefaultStyle = SS_ICON | WS_CHILD | WS_VISIBLE;
// Holds only while the dialog has no STYLE statement.
constexpr std::uint32_t kDialogDefaultStyle = WS_POPUP | WS_BORDER | WS_SYSMENU;

}  // namespace

// x, y, cx, cy in dialog units, for a dialog or a control.
template <typename Placed>
void ScriptParser::Rectangle(Placed& placed)
{
    placed.x = m_tokens.IntExpression();
    m_tokens.ExpectComma();
    placed.y = m_tokens.IntExpression();
    m_tokens.ExpectComma();
    placed.cx = m_tokens.IntExpression();
    m_tokens.ExpectComma();
    // No comma is consumed after the height, so the caller decides what may follow.
    placed.cy = m_tokens.IntExpression();
}

// Reads the rectangle, then the optional statements in any order until a token that is none of
// them, then the controls. A second STYLE or CAPTION replaces the first.
void ScriptParser::Dialog(DialogTemplate& dialog)
{
    dialog.language = m_language;
    Rectangle(dialog);

    dialog.style = kDialogDefaultStyle;
    bool hasCaption = false;
    bool hasFont = false;
    for (;;) {
        ApplyDirectives();
        if (m_tokens.AtKeyword("STYLE")) {
            m_tokens.Advance();
            // Starts from zero, not from the default: STYLE WS_POPUP leaves no border or system
            // menu.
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
        // Added after the loop because a STYLE that follows CAPTION would overwrite the bit.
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

// Weight, italic and charset are positional: the first missing comma ends the statement and leaves
// the remaining fields as they were.
void ScriptParser::Font(DialogTemplate& dialog)
{
    dialog.fontPointSize = m_tokens.IntExpression();
    m_tokens.ExpectComma();
    dialog.fontFace = m_tokens.ExpectString();
    // Testing extended first keeps a plain DIALOG from consuming the comma, which stays the
    // current token.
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

ControlTemplate ScriptParser::Control()
{
    ControlTemplate control;
    if (m_tokens.AtKeyword("CONTROL")) {
        m_tokens.Advance();
        control.text = m_tokens.ExpectString();
        m_tokens.ExpectComma();
        control.id = m_tokens.IntExpression();
        m_tokens.ExpectComma();
        control.className = m_tokens.ExpectString();
        m_tokens.ExpectComma();
        // The implied bits are the initial value, so NOT WS_VISIBLE | WS_TABSTOP gives WS_CHILD |
        // WS_TABSTOP.
        control.style = m_tokens.StyleExpression(kControlImpliedStyle);
        m_tokens.ExpectComma();
        Rectangle(control);
        if (m_tokens.SkipOptionalComma()) {
            control.exStyle = m_tokens.StyleExpression(0);
        }
    } else if (m_tokens.AtKeyword("ICON")) {
        m_tokens.Advance();
        control.className = "Static";
        control.iconId = m_tokens.IntExpression();
        m_tokens.ExpectComma();
        control.id = m_tokens.IntExpression();
        m_tokens.ExpectComma();
        Rectangle(control);
        // Covers a statement that ends after the rectangle. An extended style can only follow an
        // explicit style.
        control.style = kIconControlDefaultStyle;
        if (m_tokens.SkipOptionalComma()) {
            control.style = m_tokens.StyleExpression(kIconControlDefaultStyle);
            if (m_tokens.SkipOptionalComma()) {
                control.exStyle = m_tokens.StyleExpression(0);
            }
        }
    } else {
        // Fail throws, so the return below is reached only with a control filled in by one of the
        // branches above.
        m_tokens.Fail("unknown control statement");
    }
    return control;
}

}  // namespace sonvara::res::detail
