// The resource script, its identifiers and the icon, embedded in the program
// as Qt resources so that nothing needs installing beside it.
#pragma once

#include <QString>

#include "resource_script.h"

namespace sonvara::qt {

// The path of the embedded file `name`, as Qt's file classes open it.
QString EmbeddedResourcePath(const char* name);

// The parsed resource script embedded in the program; null when unreadable.
const res::ResourceScript* EmbeddedScript();

// The product's name, as the script's version resource gives it; empty when
// the script is unreadable.
QString ProductName();

}  // namespace sonvara::qt
