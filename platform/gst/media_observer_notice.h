// The window layer's watch on the media commands.
#pragma once

#include "media_observer.h"

namespace sonvara::gst {

// Tells the observer, if any, of a command that has been answered.
void TellMediaCommandObserver(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR param, MCIERROR result);

}  // namespace sonvara::gst
