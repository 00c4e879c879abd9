// The process entry of the Windows program: the framework's start behind WinMain.
#include <cstring>
#include <string>

#include "framework.h"

namespace {

constexpr char kQuote = '"';

// Explorer starts the program for a file with "%1": a tail that is one path in
// double quotes names the path inside them. Any other tail stays as it is.
LPSTR UnquotedExplorerPath(LPSTR tail)
{
    static std::string unquoted;
    const std::size_t length = std::strlen(tail);
    if (length < 2 || tail[0] != kQuote || tail[length - 1] != kQuote) {
        return tail;
    }
    unquoted.assign(tail + 1, length - 2);
    if (unquoted.find(kQuote) != std::string::npos) {
        return tail;
    }
    return unquoted.data();
}

}  // namespace

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int showCommand)
{
    // A file on a drive without a medium fails quietly instead of raising a system error box.
    ::SetErrorMode(::SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    return AfxWinMain(UnquotedExplorerPath(AfxCommandLineTail()), showCommand);
}
