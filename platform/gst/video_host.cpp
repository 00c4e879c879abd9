/*
 * Holds the process's one video window host as a plain pointer, null until set, never owned.
 */
#include "video_host.h"

namespace sonvara::platform {
namespace {

VideoWindowHost* g_videoWindowHost = nullptr;

}  // namespace

void SetVideoWindowHost(VideoWindowHost* host) { g_videoWindowHost = host; }

VideoWindowHost* GetVideoWindowHost() { return g_videoWindowHost; }

}  // namespace sonvara::platform
