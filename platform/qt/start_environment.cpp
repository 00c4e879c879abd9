#include "start_environment.h"

#include <array>
#include <cstdlib>

namespace sonvara::qt {
namespace {

// What Qt removes as it starts: the X11 platform, the startup id.
constexpr std::array<const char*, 1> kVariablesQtRemoves{"DESKTOP_STARTUP_ID"};

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// Without a display Qt would abort at start; the player runs windowless instead.
void SelectOffscreenPlatformWithoutDisplay()
{
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("QT_QPA_PLATFORM")) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
}

}  // namespace

void PrepareStartEnvironment()
{
    SelectOffscreenPlatformWithoutDisplay();
    for (const char* name : kVariablesQtRemoves) {
        ::unsetenv(name);
    }
}

}  // namespace sonvara::qt
