// Inputs from outside the player's dialog (media keys, the desktop's media
// controls, dropped files) turned into what a user's own hand does to it: a
// press of its buttons, a drag of its position slider, a file confirmed in
// its Open dialog. Every rule of the dialog then holds for them as it stands.
#pragma once

#include <optional>

#include "cstring.h"
#include "winapi.h"

namespace sonvara::platform {

enum class MediaKey { Play, Pause, PlayPause, Stop };

// The button `key` presses: Stop pauses, as it keeps the position; Play and
// Pause toggle by whether the medium plays.
int ButtonForMediaKey(MediaKey key, bool playing);

// The application's main window, the player's dialog; null while there is none.
HWND MainDialog();

// A dialog that a user could click now: it exists and no modal dialog above it
// has disabled it. Each input below does nothing to one that could not.
bool TakesInput(HWND dialog);

// Clicks the button `id` of `dialog`; false when the dialog takes no input.
bool PressButton(HWND dialog, int id);

// Drags the position slider's thumb to `position` and lets it go, notifying as
// the slider does for a drag; false when the dialog takes no input.
bool DragPositionSlider(HWND dialog, int position);

// Presses Open with the file dialog it shows confirmed at once with `path`;
// false when the dialog takes no input.
bool OpenAsConfirmed(HWND dialog, const CString& path);

// While it lives, the next open-file dialog returns `path` as confirmed
// without showing itself. Each platform's file dialog takes the answer.
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(const CString& path);
    ~FileDialogAnswer();
    FileDialogAnswer(const FileDialogAnswer&) = delete;
    FileDialogAnswer& operator=(const FileDialogAnswer&) = delete;
};
std::optional<CString> TakeFileDialogAnswer();

}  // namespace sonvara::platform
