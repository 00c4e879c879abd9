#include "font_configuration_load.h"

#include <fontconfig/fontconfig.h>

namespace sonvara::qt {

// A configuration that does not load leaves the lookup to fail as it would have.
FontConfigurationLoad::FontConfigurationLoad() : m_thread([] { static_cast<void>(FcInit()); }) {}

FontConfigurationLoad::~FontConfigurationLoad() { Wait(); }

void FontConfigurationLoad::Wait()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

}  // namespace sonvara::qt
