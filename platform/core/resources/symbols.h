// The names that a script's expressions may use.
#pragma once

#include <map>
#include <string>

namespace sonvara::res::detail {

using SymbolTable = std::map<std::string, long>;

// The system's names and those defined so far; `defined` holds only the
// latter, for the result.
struct Symbols {
    SymbolTable known;
    SymbolTable& defined;
};

// The names the resource compiler knows from the system headers.
SymbolTable SystemSymbols();

}  // namespace sonvara::res::detail
