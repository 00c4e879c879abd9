// Reader of the resource-compiler language, cut to what res/sonvara.rc uses.
// It is fed untrusted text (truncated or fuzzed scripts), so every failure is
// a message with the line number and no input can crash it or recurse without
// bound.
#include "resource_script.h"

#include "directives.h"
#include "lexer.h"
#include "script_parser.h"
#include "symbols.h"

#include <new>
#include <utility>

namespace sonvara::res {
namespace {

void Report(std::string* error, std::string message)
{
    if (error != nullptr) {
        *error = std::move(message);
    }
}

}  // namespace

std::optional<ResourceScript> ParseResourceScript(std::string_view script, std::string_view identifiersHeader,
                                                  std::string* error)
{
    try {
        ResourceScript result;
        detail::Symbols symbols{detail::SystemSymbols(), result.symbols};
        detail::ReadIdentifiersHeader(identifiersHeader, symbols);
        detail::ScriptParser(script, symbols, result).Parse();
        Report(error, {});
        return result;
    } catch (const detail::ParseError& failure) {
        Report(error, "line " + std::to_string(failure.line) + ": " + failure.message);
    } catch (const std::bad_alloc&) {
        Report(error, "out of memory");
    }
    return std::nullopt;
}

}  // namespace sonvara::res
