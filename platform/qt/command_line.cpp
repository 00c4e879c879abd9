// The process's command line, rebuilt from the arguments Linux hands over.
#include <fstream>
#include <string>
#include <vector>

#include "qt_backend.h"
#include "winapi.h"

namespace sonvara::qt {
namespace {

// The program's path in double quotes, as Windows quotes it, so that a folder
// with a blank stays part of it. A double quote of the path's own would end it
// early and hand the rest of the path on as the file to open; nothing but the
// cut of the tail reads the name, so it keeps none.
std::string QuotedProgramName(std::string path)
{
    std::erase(path, '"');
    return "\"" + path + "\"";
}

// The program's name, then the arguments joined with single blanks.
std::string CommandLineOf(const std::vector<std::string>& arguments)
{
    std::string commandLine = arguments.empty() ? std::string() : QuotedProgramName(arguments.front());
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        commandLine += " " + arguments[i];
    }
    return commandLine;
}

std::string& ProcessCommandLine()
{
    static std::string commandLine = [] {
        // Until the entry sets it: the arguments this process was started with.
        std::ifstream file("/proc/self/cmdline", std::ios::binary);
        std::vector<std::string> arguments;
        for (std::string argument; std::getline(file, argument, '\0');) {
            arguments.push_back(argument);
        }
        return CommandLineOf(arguments);
    }();
    return commandLine;
}

}  // namespace

void SetCommandLineFromArguments(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc && argv[i] != nullptr; ++i) {
        arguments.emplace_back(argv[i]);
    }
    ProcessCommandLine() = CommandLineOf(arguments);
}

}  // namespace sonvara::qt

LPSTR GetCommandLineA() { return sonvara::qt::ProcessCommandLine().data(); }
