#pragma once
#include <string>
#include <wx/dialog.h>

class CAppContext;
class wxButton;
class wxCheckBox;
class wxKeyEvent;
class wxStaticText;
class wxTextCtrl;

// A small window of its own over the main window that finds text in the
// current note: matches are highlighted by the engine, Enter goes to the
// next, Shift+Enter to the previous, Escape closes it. One per main window,
// made on first use and hidden (not destroyed) when closed.
class CFindBar : public wxDialog {
public:
    enum { IDC_TEXT = 1210, IDC_NEXT = 1211, IDC_PREVIOUS = 1212, IDC_MATCH_CASE = 1213, IDC_COUNT = 1214 };

    // `ctx` must outlive the bar (the main window owns both).
    explicit CFindBar(CAppContext& ctx);

    // The bar of the main window, made and shown when needed, with its
    // text selected for typing.
    static CFindBar* Open(CAppContext& ctx);
    // The bar of the main window, or none when it was never opened.
    static CFindBar* Of(CAppContext& ctx);

    // Finds the next (or previous) match of the text in the current note.
    void FindAgain(bool backwards);
    // Hides the bar, clears the highlight and gives the focus back to the note.
    void CloseBar();

    wxTextCtrl* SearchEdit() const { return m_text; }
    wxCheckBox* MatchCaseCheck() const { return m_matchCase; }
    // The number of matches of the last search; -1 when nothing was searched
    // or there was no note to search.
    int Matches() const { return m_matches; }
    // "2 of 5": which match is selected, of how many; "No matches".
    std::string CountText() const;

private:
    void OnCharHook(wxKeyEvent& event);
    void Search(bool backwards);
    void ShowCount();

    CAppContext& m_ctx;
    wxTextCtrl* m_text = nullptr;
    wxButton* m_next = nullptr;
    wxButton* m_previous = nullptr;
    wxCheckBox* m_matchCase = nullptr;
    wxStaticText* m_count = nullptr;
    int m_matches = -1;
    int m_current = 0; // the selected match, from 1; 0 when none is
};
