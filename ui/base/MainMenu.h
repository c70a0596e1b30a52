#pragma once
#include <wx/accel.h>

class wxMenu;
class wxMenuBar;

// The main menu with its icons and status-bar prompts.
wxMenuBar* BuildMainMenu();
// The notification-area menu: "&About", "&Exit".
wxMenu* BuildTrayMenu();
// The tab strip's right-click menu.
wxMenu* BuildTabStripMenu();
// "Critical" .. "Lowest".
wxMenu* BuildPriorityMenu();
// The keys that have no menu item of their own (Ctrl+N, Ctrl+O, Ctrl+S, ...).
wxAcceleratorTable BuildAccelerators();
// The status-bar prompt of a command; empty when it has none.
const char* CommandPrompt(int id);
