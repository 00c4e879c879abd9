// Centring a dialog whose template leaves its place to the framework.
#pragma once

#include "winapi.h"

namespace sonvara::win32 {

// True when the template stands at 0, 0 without DS_CENTER and is no child:
// the framework, not the dialog manager, then chooses the place.
bool TemplateLeavesPlacementToFramework(UINT templateId);

// Centres the window over its owner, or over the work area when there is no
// owner to be seen, kept inside the work area.
void CentreWindow(HWND hWnd);

}  // namespace sonvara::win32
