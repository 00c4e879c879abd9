// The process's environment, made ready before any thread starts: the early
// open's worker and GStreamer's threads read it while the toolkit starts, and
// an environment changed under a reading thread can lose any of its variables.
#pragma once

namespace sonvara::qt {

// Chooses Qt's offscreen platform where there is no display, and takes out
// what the toolkit's own start would take out (the startup notification's id,
// which the X11 platform removes so that programs started later do not claim it).
void PrepareStartEnvironment();

}  // namespace sonvara::qt
