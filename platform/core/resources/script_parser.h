// The statements of the script: LANGUAGE, STRINGTABLE, and the ICON, DIALOG,
// DIALOGEX and VERSIONINFO resources. The dialog and version statements are
// read in files of their own.
#pragma once

#include "expressions.h"
#include "resource_script.h"
#include "symbols.h"

#include <string>
#include <string_view>

namespace sonvara::res::detail {

class ScriptParser {
public:
    ScriptParser(std::string_view script, Symbols& symbols, ResourceScript& result)
        : m_symbols(symbols), m_tokens(script, symbols.known), m_result(result)
    {}

    void Parse();

private:
    void ApplyDirectives();
    void Statement();
    int LanguageArguments();
    void Resource(int id, int line);

    // Blocks: BEGIN or `{`, entries, END or `}`.
    void Begin();
    bool AtEndOfBlock() const;
    bool BlockGoesOn();

    void StringTable();

    void Dialog(DialogTemplate& dialog);
    void Font(DialogTemplate& dialog);
    ControlTemplate Control();
    template <typename Placed>
    void Rectangle(Placed& placed);

    void VersionResource();
    std::string VersionNumber();
    void VersionBlockBody(bool inStringFileInfo, int depth);
    void VersionValue(bool inStringFileInfo);

    Symbols& m_symbols;
    TokenStream m_tokens;
    ResourceScript& m_result;
    int m_language = 0;
    bool m_sawVersion = false;
};

}  // namespace sonvara::res::detail
