#pragma once
#include <map>
#include <string>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "platform/wx/ColourPopup.h"
#include "platform/wx/HtmlEngine.h"

class CAppContext;
class CFlatButton;
class wxChoice;
class wxComboBox;

// The search box at the right end of the toolbar: Enter searches the notes
// of the current list for its words.
class CSearchBox : public wxTextCtrl {
public:
    static constexpr const char* kPlaceholder = "Search Here";
    CSearchBox(wxWindow* parent, wxWindowID id);
};

// The band of controls across the top of the main window: the sort order,
// the font and its size, New Note and Tabs, colours, the formatting toggles
// (kept in step with the caret of the note being edited) and the search box.
class CToolbarSearch : public wxPanel {
public:
    enum ControlId {
        IdSortOrder = 1060, IdFontName = 1008, IdFontSize = 1010,
        IdNewNote = 1093, IdTabs = 1097, IdFontColor = 1094, IdBackgroundColor = 1099,
        IdBold = 1011, IdItalic = 1012, IdUnderline = 1013, IdNumberedList = 1021, IdBulletList = 1014,
        IdLeftJustify = 1015, IdCenter = 1016, IdRightJustify = 1018,
        IdDecreaseIndent = 1095, IdIncreaseIndent = 1096, IdSearch = 1017,
    };

    CToolbarSearch(wxWindow* parent, CAppContext& ctx);
    ~CToolbarSearch() override;

    // Enabled with the state at the caret when an unlocked, expanded note is
    // the one being edited; otherwise the formatting controls are off.
    void UpdateFormatControls(bool enable);
    // The tab strip shows the order of the tab it loaded.
    void ShowSortOrder(int order);
    // Lists under "Search" the notes of the current list that hold the words of `text`.
    void RunSearch(const std::string& text);

    // The controls, for the keyboard and for tests.
    wxChoice* SortOrderBox() const { return m_sortOrder; }
    wxComboBox* FontNameBox() const { return m_fontName; }
    wxChoice* FontSizeBox() const { return m_fontSize; }
    CSearchBox* SearchBox() const { return m_search; }
    CFlatButton* Button(int id) const;
    bool BackgroundMode() const { return m_backgroundMode != 0; }

private:
    void OnButton(wxCommandEvent& event);
    void OnFontName(wxCommandEvent& event);
    void OnFontSize(wxCommandEvent& event);
    void OnSortOrder(wxCommandEvent& event);
    void OnSearchEnter(wxCommandEvent& event);
    void OpenColourPopup(bool background);

    CAppContext& m_ctx;
    CSearchBox* m_search = nullptr;
    wxComboBox* m_fontName = nullptr;
    wxChoice* m_fontSize = nullptr;
    wxChoice* m_sortOrder = nullptr;
    unsigned char m_backgroundMode = 0;
    wxWeakRef<CColourPopup> m_colourPopup; // the colour drop-down, while it is open
    // The font box's text for the caret's font family (as the page names it).
    wxString ShownFontName(const std::string& family);

    CFormatState m_shownFormat;     // what the controls show now
    wxWindow* m_shownFocus = nullptr;
    std::map<std::string, std::string> m_substitutes; // font asked for -> font drawn, as looked up
};

// The engine's font size step (1 to 7) for a size in points, as the size
// box lists them; any other number is passed on unchanged.
int FontStepForPoints(int points);
// The size box's text for an engine step; a blank for an unknown step.
const char* FontPointsForStep(int step);
