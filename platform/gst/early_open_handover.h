// The device opened on the start-up's worker thread, handed to the UI thread.
#pragma once

#include "media_device.h"

#include <memory>
#include <optional>
#include <string>

namespace sonvara::gst {

// What the early open of a path came to.
struct EarlyOpenResult {
    std::unique_ptr<MediaDevice> device;  // null unless it opened
    bool failed = false;                  // the device was tried and did not open
    std::optional<std::string> reason;    // what the failed try noted, if anything
};

// UI thread: waits for the early open to end, running meanwhile what it asks
// of the window layer; its result when it was made for `path`, else an empty
// one (the early device, if any, is dropped). Only the first call can take one.
EarlyOpenResult TakeEarlyOpen(const char* path);

// UI thread: whether the early open waits for the UI thread to run a call it
// handed over, such as the making of its video window.
bool EarlyOpenWaitsForUiThread();

}  // namespace sonvara::gst
