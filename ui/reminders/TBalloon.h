#pragma once
#include <functional>
#include <string>
#include <wx/frame.h>
#include <wx/timer.h>

#include "store/NoteRecord.h"

// The reminder popup: a small borderless window that slides up from the
// bottom of the work area, 5 pixels every 20 ms, stays for its display
// time and slides down again, then destroys itself. Several stack side by
// side, each 10 pixels further left. It never takes the keyboard focus.
class CTBalloon : public wxFrame {
public:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 70;
    static constexpr int kStep = 5;
    static constexpr int kTickMs = 20;
    static constexpr int kDefaultDisplayMs = 3000;

    // `onClick` runs when a popup linked to a note (`noteId` not 0) is
    // clicked; the popup then starts to fall. `openBefore` popups are open
    // already: this one stands that many steps further left.
    CTBalloon(wxWindow* owner, const std::string& text, int displayMs, NoteId noteId, int openBefore,
              std::function<void()> onClick = {});
    ~CTBalloon() override;

    const std::string& Text() const { return m_text; }
    NoteId LinkedNote() const { return m_noteId; }
    int Age() const { return m_age; }
    int DisplayMs() const { return m_displayMs; }
    bool Rising() const { return m_age <= m_displayMs; }
    // The part on screen: its height grows to 70 and shrinks to 0.
    int ShownHeight() const { return m_shown; }
    // Where the popup's bottom and right edges lie.
    int Bottom() const { return m_bottom; }
    int Right() const { return m_right; }
    // One step of the slide, as the timer runs it.
    void Step();
    // What a left click does.
    void Click();

private:
    void OnTimer(wxTimerEvent& event);
    void OnPaint(wxPaintEvent& event);
    void MoveToShownPart();

    std::string m_text;
    NoteId m_noteId;
    std::function<void()> m_onClick;
    wxTimer m_timer;
    int m_displayMs;
    int m_age = 0;
    int m_shown = kStep;
    int m_right = 0;
    int m_bottom = 0;
    bool m_closing = false;
};
