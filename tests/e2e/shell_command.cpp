/*
 * Runs a shell command to its end through popen and quotes arguments for it.
 */
#include "shell_command.h"

#include <cstdio>
#include <memory>

namespace sonvara::e2e {

std::string CommandOutput(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe.get())) output += buffer;
    return output;
}

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    // A quote closes the word, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace sonvara::e2e
