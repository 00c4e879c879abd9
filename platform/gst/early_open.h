// The device opened on the start-up's worker thread, handed to the UI thread.
#pragma once

#include "media_device.h"

#include <memory>

namespace sonvara::gst {

// UI thread: waits for the early open to end, running meanwhile what it asks
// of the window layer; the device when it was opened for `path`, else null
// (the early device, if any, is dropped). Only the first call can take one.
std::unique_ptr<MediaDevice> TakeEarlyDevice(const char* path);

}  // namespace sonvara::gst
