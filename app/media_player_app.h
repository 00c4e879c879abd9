// The application object: runs the main dialog modally, then lets the program end.
#pragma once

#include "framework.h"

class CMediaPlayerApp : public CWinApp {
public:
    CMediaPlayerApp();

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
