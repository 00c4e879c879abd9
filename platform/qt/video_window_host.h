// Top-level windows for videos, handed to the media layer.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "video_host.h"

namespace sonvara::qt {

class VideoWidget;

class QtVideoWindowHost final : public platform::VideoWindowHost {
public:
    QtVideoWindowHost();
    // Defined in the source file, where VideoWidget is complete, as unique_ptr needs to delete the
    // windows.
    ~QtVideoWindowHost() override;
    std::uintptr_t CreateVideoWindow(const std::string& title, int width, int height) override;
    void ShowVideoWindow(std::uintptr_t handle) override;
    void DestroyVideoWindow(std::uintptr_t handle) override;

private:
    // Keyed by native window id; the map owns the widgets, so erasing an entry destroys its
    // window.
    std::map<std::uintptr_t, std::unique_ptr<VideoWidget>> m_windows;
};

}  // namespace sonvara::qt
