// The preprocessor lines of the script and of the identifiers header it
// includes: `#define NAME value` gives a symbol; the other lines the
// resource compiler's preprocessor reads carry no identifier.
#pragma once

#include "lexer.h"
#include "symbols.h"

#include <string_view>

namespace sonvara::res::detail {

// `inHeader` allows the guards and conditionals of a header, which a
// script of ours never uses.
void ApplyDirective(const Lexer::Directive& directive, Symbols& symbols, bool inHeader);

// Reads every #define of the identifiers header into `symbols`.
void ReadIdentifiersHeader(std::string_view header, Symbols& symbols);

}  // namespace sonvara::res::detail
