#include "file_drops.h"

#include "remote_input.h"

#include <shellapi.h>

namespace {

constexpr UINT kCountOfFiles = 0xFFFFFFFF;

// Windows offers no refusal while the drag hovers: a folder dropped is let go unopened.
bool IsFolder(const char* path)
{
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

void AcceptDroppedFiles(HWND dialog) { ::DragAcceptFiles(dialog, TRUE); }

void OpenDroppedFile(HWND dialog, HDROP drop)
{
    char path[MAX_PATH] = {};
    const bool named =
        ::DragQueryFileA(drop, kCountOfFiles, nullptr, 0) > 0 && ::DragQueryFileA(drop, 0, path, sizeof path) > 0;
    // The source waits until the drop is let go; the open comes after.
    ::DragFinish(drop);
    if (named && !IsFolder(path)) {
        sonvara::platform::OpenAsConfirmed(dialog, path);
    }
}
