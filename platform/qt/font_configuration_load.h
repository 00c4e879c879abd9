// The font configuration read on a thread of its own while Qt starts.
#pragma once

#include <thread>

namespace sonvara::qt {

// Fontconfig reads its configuration files and caches at the first font
// lookup, which is the dialog font's, after Qt has started: some 10 ms
// before the window is shown that a bare Qt window, drawing no text, never
// pays. Begun before the application object is made, it is read meanwhile.
class FontConfigurationLoad {
public:
    FontConfigurationLoad();
    ~FontConfigurationLoad();
    FontConfigurationLoad(const FontConfigurationLoad&) = delete;
    FontConfigurationLoad& operator=(const FontConfigurationLoad&) = delete;

    // Before the first font lookup, so that Qt's lookup does not read the configuration a second time.
    void Wait();

private:
    std::thread m_thread;
};

}  // namespace sonvara::qt
