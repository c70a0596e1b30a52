// What the screen shows of a note once something that covered it has gone:
// the pixels are read back from the X server, as a screenshot would.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <vector>
#include <wx/display.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "ui/app/MainFrame.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/QuillnoteView.h"
#include "platform/wx/FlatButton.h"
#include "platform/wx/HtmlEngine.h"
#include "tests/gui/GuiTestUtil.h"
#include "ui/views/NoteTitle.h"
#include "ui/views/ODrawLBox.h"

namespace {

// Packed RGB of a screen rectangle.
struct CShot {
    wxRect rect;
    std::vector<uint8_t> rgb;

    bool operator==(const CShot& other) const { return rect == other.rect && rgb == other.rgb; }
};

CShot TakeShot(const wxRect& rect)
{
    CShot shot{rect, {}};
    GdkPixbuf* pixbuf =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rect.x, rect.y, rect.width, rect.height);
    if (!pixbuf)
        return shot;
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    shot.rgb.reserve(static_cast<size_t>(rect.width) * rect.height * 3);
    for (int y = 0; y < rect.height; ++y)
        for (int x = 0; x < rect.width; ++x)
            for (int c = 0; c < 3; ++c)
                shot.rgb.push_back(pixels[y * stride + x * channels + c]);
    g_object_unref(pixbuf);
    return shot;
}

// How many pixels differ, and the box around them, in the shots' coordinates.
std::string Difference(const CShot& before, const CShot& after)
{
    if (before.rect != after.rect || before.rgb.size() != after.rgb.size())
        return "different areas";
    int count = 0, left = before.rect.width, top = before.rect.height, right = -1, bottom = -1;
    for (int y = 0; y < before.rect.height; ++y)
        for (int x = 0; x < before.rect.width; ++x) {
            const size_t at = (static_cast<size_t>(y) * before.rect.width + x) * 3;
            if (std::equal(&before.rgb[at], &before.rgb[at] + 3, &after.rgb[at]))
                continue;
            ++count;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    if (!count)
        return {};
    std::ostringstream out;
    const size_t at = (static_cast<size_t>(top) * before.rect.width + left) * 3;
    out << count << " pixels changed, from (" << left << "," << top << ") to (" << right << "," << bottom
        << "); at the first: rgb(" << int(after.rgb[at]) << "," << int(after.rgb[at + 1]) << ","
        << int(after.rgb[at + 2]) << "), was rgb(" << int(before.rgb[at]) << "," << int(before.rgb[at + 1]) << ","
        << int(before.rgb[at + 2]) << ")";
    return out.str();
}

// Pixels dark enough to be the note's text.
int DarkPixels(const CShot& shot)
{
    int count = 0;
    for (size_t i = 0; i + 2 < shot.rgb.size(); i += 3)
        count += shot.rgb[i] + shot.rgb[i + 1] + shot.rgb[i + 2] < 3 * 100;
    return count;
}

// The part of the note's editor that is on screen.
wxRect EditorOnScreen()
{
    wxRect rect = ShownEngine()->Window()->GetScreenRect();
    rect.Intersect(Ctx().noteList->GetScreenRect());
    return rect.Intersect(wxDisplay(0u).GetGeometry());
}

// The editor once its pixels stop changing.
CShot SettledShot()
{
    CShot last = TakeShot(EditorOnScreen());
    for (int i = 0; i < 50; ++i) {
        PumpFor(100);
        CShot next = TakeShot(EditorOnScreen());
        if (next == last)
            break;
        last = std::move(next);
    }
    return last;
}

// The first shown toplevel of GTK's that `match` accepts.
GtkWidget* ShownToplevel(const std::function<bool(GtkWidget*)>& match)
{
    GtkWidget* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item && !found; item = item->next) {
        auto* widget = static_cast<GtkWidget*>(item->data);
        if (gtk_widget_get_mapped(widget) && match(widget))
            found = widget;
    }
    g_list_free(toplevels);
    return found;
}

GtkWidget* ShownAboutBox()
{
    return ShownToplevel([](GtkWidget* w) { return GTK_IS_ABOUT_DIALOG(w); });
}

// A corner of the screen that the main window leaves free.
bool PointOutsideTheWindow(wxPoint& point)
{
    const wxRect screen = wxDisplay(0u).GetGeometry();
    const wxRect window = Ctx().mainFrame->GetScreenRect();
    for (const wxPoint& corner : {wxPoint(screen.GetLeft() + 1, screen.GetTop() + 1),
                                  wxPoint(screen.GetRight() - 1, screen.GetTop() + 1),
                                  wxPoint(screen.GetLeft() + 1, screen.GetBottom() - 1),
                                  wxPoint(screen.GetRight() - 1, screen.GetBottom() - 1)})
        if (!window.Contains(corner)) {
            point = corner;
            return true;
        }
    return false;
}

// A store with one note of a few lines; the window open on it. True once the note has loaded.
bool OpenOnTextNote(CWindowFixture& window)
{
    std::string body;
    for (int i = 1; i <= 8; ++i)
        body += "<p>Line " + std::to_string(i) + " of the note, long enough to run under what covers it.</p>";
    window.AddStoreNote("Covered", body);
    window.Open();
    return PumpUntil(ShownNoteLoaded);
}

TEST(Painting, TheNoteIsWholeAgainAfterWhatCoveredItCloses)
{
    struct Case {
        const char* name;
        // Shows something over the note, calls `covered` while it is up, then closes it.
        std::function<void(const std::function<void()>& covered)> coverAndClose;
    } cases[] = {
        {"the priority menu, closed as by Escape",
         [](const std::function<void()>& covered) {
             // The menu runs a loop of its own: a timer looks at it and closes it.
             wxTimer timer;
             int tries = 0;
             timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                 GtkWidget* menu = ShownPopupMenu();
                 if (!menu && ++tries < 50) {
                     timer.StartOnce(100);
                     return;
                 }
                 ASSERT_NE(menu, nullptr) << "the menu never showed";
                 covered();
                 gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
             });
             timer.StartOnce(400);
             ShownTitleBar()->PriorityButton()->Click();
             EXPECT_EQ(ShownPopupMenu(), nullptr);
         }},
        {"the About box, closed",
         [](const std::function<void()>& covered) {
             ASSERT_TRUE(Ctx().commands->Run(ID_ABOUT));
             ASSERT_TRUE(PumpUntil([] { return ShownAboutBox() != nullptr; }, 5000));
             PumpFor(400);
             covered();
             gtk_dialog_response(GTK_DIALOG(ShownAboutBox()), GTK_RESPONSE_DELETE_EVENT);
             EXPECT_TRUE(PumpUntil([] { return ShownAboutBox() == nullptr; }, 5000));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWindowFixture window;
        ASSERT_TRUE(OpenOnTextNote(window));
        // The focus goes to the sidebar, so no blinking caret changes the note's pixels.
        Ctx().sidebar->SetFocus();
        // The pointer rests outside the window. Inside it, the pointer over the page or
        // the focus (which follows the pointer on a display without a window manager)
        // can make the engine draw the whole page anew, which hides a part left undrawn.
        wxPoint outside;
        ASSERT_TRUE(PointOutsideTheWindow(outside));
        wxUIActionSimulator().MouseMove(outside);
        // The engine draws its first picture of the page a while after the load.
        ASSERT_TRUE(PumpUntil([] { return DarkPixels(TakeShot(EditorOnScreen())) > 300; }))
            << "the note's text never came on screen";
        const CShot before = SettledShot();

        bool sawCover = false;
        c.coverAndClose([&] { sawCover = !Difference(before, TakeShot(before.rect)).empty(); });
        ASSERT_TRUE(sawCover) << "something covered the note";
        PumpFor(500);
        EXPECT_EQ(Difference(before, SettledShot()), "");
    }
}

} // namespace
