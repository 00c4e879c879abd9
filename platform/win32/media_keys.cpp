/*
 * Maps a media command to a key, then to a dialog button, and presses it.
 */
#include "media_keys.h"

#include "player_device.h"
#include "remote_input.h"

#include <optional>

namespace {

using sonvara::platform::MediaKey;

std::optional<MediaKey> MediaKeyOf(short appCommand)
{
    switch (appCommand) {
    case APPCOMMAND_MEDIA_PLAY: return MediaKey::Play;
    case APPCOMMAND_MEDIA_PAUSE: return MediaKey::Pause;
    case APPCOMMAND_MEDIA_STOP: return MediaKey::Stop;
    case APPCOMMAND_MEDIA_PLAY_PAUSE: return MediaKey::PlayPause;
    // Other commands, such as volume, give no key, so the caller passes the message on to its
    // usual handling.
    default: return std::nullopt;
    }
}

}  // namespace

bool PressButtonForMediaKey(HWND hWnd, LPARAM appCommand)
{
    const std::optional<MediaKey> key = MediaKeyOf(GET_APPCOMMAND_LPARAM(appCommand));
    if (!key) {
        return false;
    }
    // Only play/pause asks whether the device plays.
    const bool playing = *key == MediaKey::PlayPause && DevicePlays(OpenPlayerDevice());
    // The playing state lets one play/pause key stand for different buttons; the result tells the
    // caller whether the message is used up.
    return sonvara::platform::PressButton(hWnd, sonvara::platform::ButtonForMediaKey(*key, playing));
}
