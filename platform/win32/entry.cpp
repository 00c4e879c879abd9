// The process entry of the Windows program: the framework's start behind WinMain.
#include "app/command_line_tail.h"
#include "framework.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int showCommand)
{
    // A file on a drive without a medium fails quietly instead of raising a system error box.
    ::SetErrorMode(::SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    return AfxWinMain(CommandLineTail(::GetCommandLineA()), showCommand);
}
