#pragma once
#include <string>

// The installed font family the system draws `family` with: the family
// itself when it is installed, else the one the font configuration puts in
// its place (Verdana, a Windows font, is drawn as DejaVu Sans here). Empty
// when there is no answer.
std::string InstalledFontFamily(const std::string& family);
