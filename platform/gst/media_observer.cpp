#include "media_observer_notice.h"

namespace {

sonvara::platform::MediaCommandObserver* g_observer = nullptr;
// The observer's own commands are answered without telling it again.
bool g_observing = false;

}  // namespace

namespace sonvara::platform {

void SetMediaCommandObserver(MediaCommandObserver* observer) { g_observer = observer; }

}  // namespace sonvara::platform

namespace sonvara::gst {

void TellMediaCommandObserver(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR param, MCIERROR result)
{
    if (g_observer == nullptr || g_observing) return;
    g_observing = true;
    g_observer->CommandAnswered(device, command, flags, param, result);
    g_observing = false;
}

}  // namespace sonvara::gst
