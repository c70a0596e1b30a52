#pragma once
#include <string>
#include <wx/dialog.h>

class CAppContext;
class wxCheckBox;
class wxChoice;
class wxColourPickerCtrl;
class wxSpinButton;
class wxTextCtrl;

// "Quillnote Options": every global setting in one dialog. Save writes the
// settings file, applies a changed colour scheme to the window at once and,
// when the storage folder changed, remembers it and loads the notes there.
class CDialogOptions : public wxDialog {
public:
    enum {
        IDC_BACKGROUND_COLOR = 1021, IDC_TEST_SMTP = 1019, IDC_FONT = 1033, IDC_FONT_SIZE = 1034,
        IDC_NOTE_HEIGHT = 1035, IDC_LINK_TYPE = 1036, IDC_THUMBNAIL_WIDTH = 1037, IDC_NOTE_HEIGHT_SPIN = 1038,
        IDC_EMAIL_TYPE = 1039, IDC_SCHEME = 1040, IDC_SMTP_USER = 1041, IDC_THUMBNAIL_SPIN = 1042,
        IDC_THUMBNAIL = 1061, IDC_STARTUP = 1062, IDC_START_MINIMIZED = 1063, IDC_MINIMIZE_ON_CLOSE = 1064,
        IDC_SMTP_SERVER = 1085, IDC_BROWSE_PATH = 1106, IDC_NOTE_PATH = 1107, IDC_FONT_COLOR = 1115,
    };

    CDialogOptions(wxWindow* parent, CAppContext& ctx);

    // Checks an integer edit as leaving it does: false, after the message,
    // when it is empty or out of range (the focus is given back to it).
    bool CheckRange(int editId);
    // The colour schemes, in the order of their list.
    static constexpr const char* kSchemes[] = {"Fall", "Winter", "Spring"};

private:
    wxTextCtrl* AddIntegerEdit(int id, int spinId, int low, int high, int value, wxSpinButton*& spin);
    void OnSave();
    void OnTestSmtp();
    void OnBrowse();
    void UpdateTestButton();
    void ApplyScheme();

    CAppContext& m_ctx;
    wxTextCtrl* m_notePath = nullptr;
    wxCheckBox* m_startup = nullptr;
    wxCheckBox* m_startMinimized = nullptr;
    wxCheckBox* m_minimizeOnClose = nullptr;
    wxChoice* m_scheme = nullptr;
    wxChoice* m_linkType = nullptr;
    wxCheckBox* m_thumbnail = nullptr;
    wxTextCtrl* m_thumbnailWidth = nullptr;
    wxSpinButton* m_thumbnailSpin = nullptr;
    wxChoice* m_font = nullptr;
    wxChoice* m_fontSize = nullptr;
    wxTextCtrl* m_noteHeight = nullptr;
    wxSpinButton* m_noteHeightSpin = nullptr;
    wxChoice* m_emailType = nullptr;
    wxColourPickerCtrl* m_fontColor = nullptr;
    wxColourPickerCtrl* m_backgroundColor = nullptr;
    wxTextCtrl* m_smtpServer = nullptr;
    wxTextCtrl* m_smtpUser = nullptr;
    bool m_startupAtOpening = false;
    int m_schemeAtOpening = 0;
    int m_fontAtOpening = -1;
    std::string m_pathAtOpening;
    bool m_checking = false;
};
