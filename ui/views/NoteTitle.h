#pragma once
#include <cstdint>
#include <string>
#include <wx/window.h>

class CAppContext;
class CFlatButton;
class CHTMLNoteView;
class CNotePane;
class wxStaticText;
class wxTextCtrl;
struct CNoteRecord;

// The height of a note's title bar; a collapsed pane is this plus 2.
inline constexpr int TitleBarHeight = 38;

// The bar across the top of a note pane: the title, its created and
// modified times and the buttons for every action on the note. Refilled
// when the note list hands its pane to another note.
class CNoteTitle : public wxWindow {
public:
    enum ControlId {
        IdTitleEdit = 1018, IdDelete = 1019, IdModifiedLabel = 1020, IdCreatedLabel = 1021, IdMail = 1022,
        IdAlarmLabel = 1023, IdEditCheck = 1024, IdShowCheck = 1026, IdExternal = 1028, IdTabs = 1029,
        IdPriority = 1030, IdAlarm = 1031, IdDesktop = 1032, IdBar = 10001,
    };

    // `pane` is the pane this bar belongs to; the context is its list's.
    CNoteTitle(wxWindow* parent, CNotePane* pane);
    ~CNoteTitle() override;

    // Shows the note of the pane's entry: url, title and time labels.
    void Fill();
    // Re-reads the note record into the icons, check states and alarm label.
    void UpdateIndicators();
    // Makes this the selected bar; the title edit takes the focus unless told not to.
    void SelectTitleBar(bool takeFocus = true);
    void SetPriority(int value);
    void OnDeleteNote();
    // Sets the modified label to the time `when`.
    void SetModifiedTime(int64_t when);
    // The bar's colour from the settings, for the bar and its buttons.
    void Recolour();

    CNotePane* Pane() const { return m_pane; }
    const std::string& NoteUrl() const { return m_noteUrl; }
    const CNoteRecord* Record() const;
    CAppContext& Context() const { return m_ctx; }
    wxTextCtrl* TitleEdit() const { return m_titleEdit; }
    CFlatButton* EditCheck() const { return m_editCheck; }
    CFlatButton* ShowCheck() const { return m_showCheck; }
    CFlatButton* DeleteButton() const { return m_deleteButton; }
    CFlatButton* PriorityButton() const { return m_priorityButton; }
    bool IsUnlockedAndShown() const;

    // The actions of the check buttons, also reached by keys.
    void OnEditCheck();
    void OnShowCheck();
    void OnExternalEdit();

private:
    void CreateControls();
    void LayoutControls();
    void ApplyEditMode();
    void OnTitleChange(wxCommandEvent& event);
    void OnTitleSetFocus(wxFocusEvent& event);
    void OnTitleChar(wxKeyEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnPriorityButton();
    void OnAssignTabs();
    // Runs the command `id` for this bar (the context's menuTitleBar).
    void RunBarCommand(int id);
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void SetLabel(wxStaticText* label, const std::string& text);
    // The record's title in the edit, ellipsised to its box unless it is being edited.
    void ShowTitleText();
    void OpenNoteForEditing();

    CNotePane* m_pane;
    CAppContext& m_ctx;
    std::string m_noteUrl;
    wxColour m_background;
    wxTextCtrl* m_titleEdit = nullptr;
    wxStaticText* m_modifiedLabel = nullptr;
    wxStaticText* m_createdLabel = nullptr;
    wxStaticText* m_alarmLabel = nullptr;
    CFlatButton* m_deleteButton = nullptr;
    CFlatButton* m_mailButton = nullptr;
    CFlatButton* m_editCheck = nullptr;
    CFlatButton* m_showCheck = nullptr;
    CFlatButton* m_alarmButton = nullptr;
    CFlatButton* m_externalButton = nullptr;
    CFlatButton* m_tabsButton = nullptr;
    CFlatButton* m_priorityButton = nullptr;
    CFlatButton* m_desktopButton = nullptr;
};

// "%m/%d/%Y %I:%M:%S %p" in local time.
std::string FormatNoteTime(int64_t when);
