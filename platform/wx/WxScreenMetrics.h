#pragma once
#include <wx/display.h>

#include "platform/ScreenMetrics.h"

// The work area of the primary display, for the default window size.
class CWxScreenMetrics : public IScreenMetrics {
public:
    int FullScreenWidth() override { return wxDisplay(0u).GetClientArea().GetWidth(); }
    int FullScreenHeight() override { return wxDisplay(0u).GetClientArea().GetHeight(); }
};
