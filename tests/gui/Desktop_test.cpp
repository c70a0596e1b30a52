// The main window under a window manager, as on a desktop: where it opens.
// This suite runs with openbox on its display (see tests.cmake).
#include <gtest/gtest.h>

#include "app/AppContext.h"
#include "app/MainFrame.h"
#include "store/NoteDatabase.h"
#include "tests/gui/GuiTestUtil.h"

namespace {

wxPoint OpenAt(CWindowFixture& window, int x, int y)
{
    SavePlacement(window, x, y);
    window.Open();
    // The window manager places the window once it is mapped; give it time
    // (more on a loaded machine), then let it settle.
    PumpUntil([&window, x, y] { return window.frame->GetPosition() == wxPoint(x, y); }, 6000);
    PumpFor(500);
    return window.frame->GetPosition();
}

// The position was saved but never came back: the window manager placed the
// window where it liked.
TEST(Desktop, TheWindowOpensWhereItWasLeft)
{
    CWindowFixture window;
    window.AddStoreNote("Placed");
    const wxPoint at = OpenAt(window, 170, 140);
    EXPECT_EQ(at, wxPoint(170, 140));
    window.frame->Move(230, 90);
    PumpFor(800);
    const wxPoint moved = window.frame->GetPosition();
    window.Close();
    EXPECT_EQ(OpenAt(window, window.PreparedStore().m_settings.m_posX, window.PreparedStore().m_settings.m_posY),
              moved)
        << "saved at close, found again at the next start";
}

} // namespace
