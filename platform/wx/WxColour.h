#pragma once
#include <cstdint>
#include <wx/colour.h>

// A Windows colour value from the settings (0x00BBGGRR, red in the lowest byte) as a wxColour.
inline wxColour ColourFromSetting(uint32_t colour)
{
    return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}
