/*
 * Builds the options dialog from the database's settings, lets the user edit them, and writes them
 * back when Save is pressed. The constructor fills each control from CSettings and records, in the
 * *AtOpening members, the values whose change triggers extra work: storage folder, font, startup
 * entry and colour scheme. Two digit-only edits with spin buttons are range-checked by a deferred
 * CheckRange on focus loss and again in OnSave; m_checking keeps these checks from nesting or
 * running once Save or Cancel has started. OnSave refuses out-of-range numbers, stores the
 * settings and saves them, then applies a changed scheme and reloads the store when the folder
 * changed.
 */
#include "ui/dialogs/DialogOptions.h"

#include <algorithm>
#include <memory>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/fontenum.h>
#include <wx/calctrl.h>
#include <wx/generic/calctrlg.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "ui/base/AppContext.h"
#include "ui/views/ViewSet.h"
#include "ui/dialogs/FolderChooser.h"
#include "ui/dialogs/StartupLink.h"
#include "ui/dialogs/TabDialogs.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/NoteTab.h"
#include "ui/views/QuillnoteView.h"
#include "platform/FontMatch.h"
#include "platform/StorageEnvironment.h"
#include "platform/UserMessages.h"
#include "platform/wx/WxColour.h"
#include "ui/reminders/ReminderWindow.h"
#include "store/NoteDatabase.h"
#include "ui/views/ODrawLBox.h"
#include "ui/views/SideBarHeader.h"
#include "ui/base/HelpBook.h"
#include "tools/HelpMap.h"

namespace {

// Bounds for the two integer edits, also shown in their labels and in CheckRange's message.
constexpr int kNoteHeightMin = 70, kNoteHeightMax = 400;
constexpr int kThumbnailMin = 25, kThumbnailMax = 800;
// The font sizes offered; a stored size selects the first entry that starts with its digits.
constexpr const char* kFontSizes[] = {"8", "10", "12", "14", "18", "24", "36"};
// A choice's index is what gets stored as the setting, so the order of these strings must not
// change.
constexpr const char* kLinkTypes[] = {"Copy File", "Link to Original File", "Ask"};
constexpr const char* kEmailTypes[] = {"Plain Text", "HTML", "Send as Attachment", "Ask"};

// The six colours of each scheme as (red, green, blue): list title, list
// selection, list background, calendar background, calendar title, note title.
struct CRgb {
    unsigned r, g, b;
    // Packs red into the low byte, green into the next and blue into the third: (1, 2, 3) gives
    // 0x030201.
    uint32_t Setting() const { return r | (g << 8) | (b << 16); }
};
constexpr CRgb kSchemeColours[3][6] = {
    {{193, 107, 72}, {183, 58, 72}, {239, 167, 109}, {193, 107, 72}, {183, 58, 72}, {239, 167, 109}},
    {{149, 161, 200}, {100, 132, 202}, {209, 219, 239}, {149, 161, 200}, {100, 132, 202}, {209, 219, 239}},
    {{143, 139, 186}, {201, 136, 175}, {203, 215, 157}, {143, 139, 186}, {201, 136, 175}, {203, 215, 157}},
};

// Uses the same layout as CRgb::Setting, so picker colours and scheme colours are stored alike.
uint32_t SettingFromColour(const wxColour& c)
{
    return static_cast<uint32_t>(c.Red()) | (static_cast<uint32_t>(c.Green()) << 8) |
           (static_cast<uint32_t>(c.Blue()) << 16);
}

std::string Narrow(const wxString& text)
{
    return std::string(text.utf8_str());
}

wxStaticBoxSizer* Group(wxWindow* parent, const wxString& label)
{
    return new wxStaticBoxSizer(wxVERTICAL, parent, label);
}

} // namespace

CDialogOptions::CDialogOptions(wxWindow* parent, CAppContext& ctx)
    : wxDialog(parent, wxID_ANY, wxString::Format("%s Options", CNoteDatabase::kAppName)), m_ctx(ctx)
{
    // The controls are filled from this read-only view; OnSave writes through a mutable one.
    const CSettings& s = ctx.database.Settings();
    const int gap = FromDIP(6);
    // The label is created on the control's parent so it sits in the same static box. It takes the
    // stretch, which pushes the control to the right.
    auto labelled = [this, gap](wxSizer* sizer, const wxString& label, wxWindow* control) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(control->GetParent(), wxID_ANY, label), 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
        row->Add(control, 0, wxALIGN_CENTER_VERTICAL);
        sizer->Add(row, 0, wxEXPAND | wxALL, gap / 2);
    };

    // Storage folder.
    auto* pathGroup = Group(this, "Note Storage Path");
    // The folder open now: the one a store remembers is where it was left for.
    m_pathAtOpening = ctx.database.StorageFolder();
    // The path edit is read-only; within this dialog only OnBrowse changes it.
    m_notePath = new wxTextCtrl(pathGroup->GetStaticBox(), IDC_NOTE_PATH, wxString::FromUTF8(m_pathAtOpening),
                                wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    auto* browse = new wxButton(pathGroup->GetStaticBox(), IDC_BROWSE_PATH, "...", wxDefaultPosition, wxDefaultSize,
                                wxBU_EXACTFIT);
    auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
    pathRow->Add(m_notePath, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    pathRow->Add(browse, 0, wxALIGN_CENTER_VERTICAL);
    pathGroup->Add(pathRow, 0, wxEXPAND | wxALL, gap / 2);

    // Global options.
    auto* global = Group(this, "Global Options");
    // Controls in a group are children of its static box, as wxStaticBoxSizer expects.
    wxWindow* g = global->GetStaticBox();
    m_startup = new wxCheckBox(g, IDC_STARTUP, "Start Quillnote when I log in");
    m_startMinimized = new wxCheckBox(g, IDC_START_MINIMIZED, "Start Minimized");
    m_minimizeOnClose = new wxCheckBox(g, IDC_MINIMIZE_ON_CLOSE, "On Close Minimize to System Tray ");
    m_scheme = new wxChoice(g, IDC_SCHEME);
    for (const char* scheme : kSchemes)
        m_scheme->Append(scheme);
    for (wxCheckBox* box : {m_startup, m_startMinimized, m_minimizeOnClose})
        global->Add(box, 0, wxALL, gap / 2);
    labelled(global, "Color &Scheme:", m_scheme);

    // Links and pictures.
    auto* linkGroup = Group(this, "Link Type");
    m_linkType = new wxChoice(linkGroup->GetStaticBox(), IDC_LINK_TYPE);
    for (const char* type : kLinkTypes)
        m_linkType->Append(type);
    linkGroup->Add(m_linkType, 0, wxEXPAND | wxALL, gap / 2);
    auto* jpegGroup = Group(this, "JPEG Options");
    m_thumbnail = new wxCheckBox(jpegGroup->GetStaticBox(), IDC_THUMBNAIL, "Create &Thumbnail");
    jpegGroup->Add(m_thumbnail, 0, wxALL, gap / 2);
    auto* widthRow = new wxBoxSizer(wxHORIZONTAL);
    widthRow->Add(new wxStaticText(jpegGroup->GetStaticBox(), wxID_ANY, "Thumbnail &Width (25-800):"), 1,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    wxWindow* jpegParent = jpegGroup->GetStaticBox();
    // Note defaults.
    auto* defaults = Group(this, "Note Defaults");
    wxWindow* d = defaults->GetStaticBox();
    m_font = new wxChoice(d, IDC_FONT);
    m_fontSize = new wxChoice(d, IDC_FONT_SIZE);
    for (const char* size : kFontSizes)
        m_fontSize->Append(size);
    m_emailType = new wxChoice(d, IDC_EMAIL_TYPE);
    for (const char* type : kEmailTypes)
        m_emailType->Append(type);
    m_fontColor = new wxColourPickerCtrl(d, IDC_FONT_COLOR, ColourFromSetting(s.FontColor()));
    m_backgroundColor = new wxColourPickerCtrl(d, IDC_BACKGROUND_COLOR, ColourFromSetting(s.BackgroundColor()));

    // Reminder e-mail.
    auto* mailGroup = Group(this, "Email Alarms");
    wxWindow* m = mailGroup->GetStaticBox();
    m_smtpServer = new wxTextCtrl(m, IDC_SMTP_SERVER, wxString::FromUTF8(s.SmtpServer()));
    m_smtpUser = new wxTextCtrl(m, IDC_SMTP_USER, wxString::FromUTF8(s.SmtpUser()));
    m_smtpServer->SetMinSize(wxSize(FromDIP(200), -1));
    m_smtpUser->SetMinSize(wxSize(FromDIP(200), -1));
    auto* test = new wxButton(m, IDC_TEST_SMTP, "&Test SMTP");

    // The integer edits, made here so that the tab order follows the layout.
    m_thumbnailWidth = new wxTextCtrl(jpegParent, IDC_THUMBNAIL_WIDTH, wxString::Format("%d", s.ThumbnailWidth()));
    m_thumbnailSpin = new wxSpinButton(jpegParent, IDC_THUMBNAIL_SPIN, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    m_noteHeight = new wxTextCtrl(d, IDC_NOTE_HEIGHT, wxString::Format("%u", static_cast<unsigned>(s.NoteHeight())));
    m_noteHeightSpin = new wxSpinButton(d, IDC_NOTE_HEIGHT_SPIN, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    struct CIntegerEdit {
        wxTextCtrl* edit;
        wxSpinButton* spin;
        int low, high;
    };
    for (const CIntegerEdit& e : {CIntegerEdit{m_thumbnailWidth, m_thumbnailSpin, kThumbnailMin, kThumbnailMax},
                                  CIntegerEdit{m_noteHeight, m_noteHeightSpin, kNoteHeightMin, kNoteHeightMax}}) {
        // The validator lets only digits in, and the length cap keeps the number small enough for
        // long. An empty edit still gets through and is caught by CheckRange, because ToLong fails
        // on it.
        e.edit->SetValidator(wxTextValidator(wxFILTER_DIGITS));
        e.edit->SetMaxLength(6);
        e.edit->SetMinSize(wxSize(FromDIP(70), -1));
        e.spin->SetRange(e.low, e.high);
        long value = 0;
        // The spin starts at the edit's value clamped to the bounds: 900 in the width edit gives
        // 800, and text that is no number gives the low bound.
        e.spin->SetValue(e.edit->GetValue().ToLong(&value) ? static_cast<int>(std::clamp<long>(value, e.low, e.high))
                                                           : e.low);
        // Spinning writes the edit with ChangeValue, which sends no text event.
        e.spin->Bind(wxEVT_SPIN, [edit = e.edit](wxSpinEvent& event) {
            edit->ChangeValue(wxString::Format("%d", event.GetPosition()));
        });
        e.edit->Bind(wxEVT_KILL_FOCUS, [this, id = e.edit->GetId()](wxFocusEvent& event) {
            event.Skip();
            // Checked once the focus has moved on, like leaving the field does.
            CallAfter([this, id] {
                if (IsShown() && !m_checking)
                    CheckRange(id);
            });
        });
    }
    widthRow->Add(m_thumbnailWidth, 0, wxALIGN_CENTER_VERTICAL);
    widthRow->Add(m_thumbnailSpin, 0, wxEXPAND);
    jpegGroup->Add(widthRow, 0, wxEXPAND | wxALL, gap / 2);

    labelled(defaults, "&Font:", m_font);
    labelled(defaults, "Font Si&ze:", m_fontSize);
    auto* heightRow = new wxBoxSizer(wxHORIZONTAL);
    heightRow->Add(new wxStaticText(d, wxID_ANY, "Note &Height (70-400):"), 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    heightRow->Add(m_noteHeight, 0, wxALIGN_CENTER_VERTICAL);
    heightRow->Add(m_noteHeightSpin, 0, wxEXPAND);
    defaults->Add(heightRow, 0, wxEXPAND | wxALL, gap / 2);
    labelled(defaults, "&Email format:", m_emailType);
    labelled(defaults, "Font &Color:", m_fontColor);
    labelled(defaults, "&Background Color:", m_backgroundColor);
    labelled(mailGroup, "SMTP Server &Name:", m_smtpServer);
    labelled(mailGroup, "SMTP &User Name:", m_smtpUser);
    mailGroup->Add(test, 0, wxALIGN_RIGHT | wxALL, gap / 2);

    // Fonts the screen offers whose names start with a letter, sorted.
    wxArrayString faces = wxFontEnumerator::GetFacenames();
    std::vector<std::string> fonts;
    // Only names starting with an ASCII letter are kept.
    for (const wxString& face : faces) {
        const std::string name = Narrow(face);
        if (!name.empty() && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
            fonts.push_back(name);
    }
    std::sort(fonts.begin(), fonts.end(), LessIgnoringCase);
    // unique removes only identical neighbours, so names that differ only in case both stay.
    fonts.erase(std::unique(fonts.begin(), fonts.end()), fonts.end());
    for (const std::string& font : fonts)
        m_font->Append(wxString::FromUTF8(font));
    // A font this desktop does not have (the default, Verdana) shows as the
    // one it is drawn with; the setting itself changes only when another is chosen.
    for (const std::string& name : {s.FontName(), InstalledFontFamily(s.FontName())}) {
        const wxString lower = wxString::FromUTF8(name).Lower();
        for (unsigned i = 0; i < m_font->GetCount() && !lower.empty(); ++i)
            if (m_font->GetString(i).Lower().StartsWith(lower)) {
                m_font->SetSelection(static_cast<int>(i));
                break;
            }
        if (m_font->GetSelection() != wxNOT_FOUND)
            break;
    }
    // Kept so that OnSave stores a font only when a different entry was picked.
    m_fontAtOpening = m_font->GetSelection();
    const wxString size = wxString::Format("%u", static_cast<unsigned>(s.FontSize()));
    for (unsigned i = 0; i < m_fontSize->GetCount(); ++i)
        if (m_fontSize->GetString(i).StartsWith(size)) {
            m_fontSize->SetSelection(static_cast<int>(i));
            break;
        }
    // A stored index outside the choice leaves it with no selection, and OnSave then keeps the
    // stored value.
    if (s.NoteLinkType() >= 0 && s.NoteLinkType() < static_cast<int>(m_linkType->GetCount()))
        m_linkType->SetSelection(s.NoteLinkType());
    if (s.NoteEmailType() >= 0 && s.NoteEmailType() < static_cast<int>(m_emailType->GetCount()))
        m_emailType->SetSelection(s.NoteEmailType());
    // The thumbnail width controls are enabled only while thumbnails are on; CheckRange passes a
    // disabled edit.
    m_thumbnail->SetValue(s.CreateThumbnail() == 1);
    m_thumbnailWidth->Enable(s.CreateThumbnail() == 1);
    m_thumbnailSpin->Enable(s.CreateThumbnail() == 1);
    m_startMinimized->SetValue(s.StartMinimized() == 1);
    m_minimizeOnClose->SetValue(s.MinimizeOnClose() == 1);
    // Whether the startup entry exists is asked of the system, not read from the settings.
    m_startupAtOpening = StartupLinkExists();
    m_startup->SetValue(m_startupAtOpening);
    // A scheme is recognised by its list-title colour alone. When none matches, the first scheme
    // is shown, and saving without touching it changes no colours.
    m_schemeAtOpening = 0;
    for (int i = 0; i < 3; ++i)
        if (kSchemeColours[i][0].Setting() == s.ColorListBoxTitle())
            m_schemeAtOpening = i;
    m_scheme->SetSelection(m_schemeAtOpening);

    // Buttons.
    auto* save = new wxButton(this, wxID_OK, "&Save");
    save->SetDefault();
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    wxButton* help = NewHelpButton(*ctx.help, this, 1116, DialogHelp(158));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(help);
    buttons->AddStretchSpacer();
    buttons->Add(save, 0, wxRIGHT, FromDIP(8));
    buttons->Add(cancel);

    // Two columns under the storage folder.
    auto* leftColumn = new wxBoxSizer(wxVERTICAL);
    leftColumn->Add(global, 0, wxEXPAND | wxBOTTOM, gap);
    leftColumn->Add(linkGroup, 0, wxEXPAND | wxBOTTOM, gap);
    leftColumn->Add(jpegGroup, 0, wxEXPAND);
    auto* rightColumn = new wxBoxSizer(wxVERTICAL);
    rightColumn->Add(defaults, 0, wxEXPAND | wxBOTTOM, gap);
    rightColumn->Add(mailGroup, 0, wxEXPAND);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(leftColumn, 1, wxEXPAND | wxRIGHT, FromDIP(12));
    columns->Add(rightColumn, 1, wxEXPAND);
    auto* all = new wxBoxSizer(wxVERTICAL);
    const int margin = FromDIP(12);
    all->Add(pathGroup, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, margin);
    all->Add(columns, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, margin);
    all->Add(buttons, 0, wxEXPAND | wxALL, margin);
    SetSizerAndFit(all);
    CentreOnParent();

    // Tab order: down the left column, then down the right one.
    m_thumbnailWidth->MoveAfterInTabOrder(m_thumbnail);
    m_thumbnailSpin->MoveAfterInTabOrder(m_thumbnailWidth);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, IDC_BROWSE_PATH);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTestSmtp(); }, IDC_TEST_SMTP);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); }, wxID_OK);
    // Cancel is bound here, not left to the default handling, so that m_checking is set before the
    // dialog ends.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_checking = true; // leaving with Cancel checks nothing
        SetReturnCode(wxID_CANCEL);
        EndDialog(wxID_CANCEL);
    }, wxID_CANCEL);
    m_thumbnail->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_thumbnailWidth->Enable(m_thumbnail->GetValue());
        m_thumbnailSpin->Enable(m_thumbnail->GetValue());
    });
    // Test SMTP follows the server field and is enabled only when it holds more than blanks.
    m_smtpServer->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateTestButton(); });
    UpdateTestButton();
    browse->SetFocus();
}

void CDialogOptions::UpdateTestButton()
{
    FindWindow(IDC_TEST_SMTP)->Enable(!m_smtpServer->GetValue().Strip(wxString::both).empty());
}

bool CDialogOptions::CheckRange(int editId)
{
    const bool height = editId == IDC_NOTE_HEIGHT;
    wxTextCtrl* edit = height ? m_noteHeight : m_thumbnailWidth;
    const int low = height ? kNoteHeightMin : kThumbnailMin;
    const int high = height ? kNoteHeightMax : kThumbnailMax;
    // A disabled edit, which means thumbnails are off, passes whatever it holds.
    if (!edit->IsEnabled())
        return true;
    long value = 0;
    // Example: a note height of 50 fails, and the message asks for a value between 70 and 400.
    if (edit->GetValue().ToLong(&value) && value >= low && value <= high) {
        (height ? m_noteHeightSpin : m_thumbnailSpin)->SetValue(static_cast<int>(value));
        return true;
    }
    // m_checking stays set during the message box, so the focus it takes does not start a second,
    // deferred check.
    m_checking = true;
    m_ctx.messages.ShowMessage("Please specify a numeric value between " + std::to_string(low) + " and " +
                                   std::to_string(high) + ".",
                               "Message", MsgButtons::Ok, MsgIcon::Warning);
    m_checking = false;
    // The bad value is selected in its edit, ready to be typed over.
    edit->SetFocus();
    edit->SelectAll();
    return false;
}

void CDialogOptions::OnBrowse()
{
    // When no folder comes back, the path shown stays as it was.
    const std::optional<std::string> folder = BrowseForFolder(m_ctx, Narrow(m_notePath->GetValue()), this);
    if (folder)
        m_notePath->SetValue(wxString::FromUTF8(*folder));
}

// Blanks around the server and user names are trimmed for the test, while OnSave stores them as
// typed.
void CDialogOptions::OnTestSmtp()
{
    // The worker tells the outcome, and a test that could not start has said
    // why; the dialog stays usable meanwhile. The reminders' side keeps the
    // test, which may outlive the dialog.
    if (m_ctx.reminders)
        (void)m_ctx.reminders->SendTestMail(Narrow(m_smtpServer->GetValue().Strip(wxString::both)),
                                            Narrow(m_smtpUser->GetValue().Strip(wxString::both)));
}

void CDialogOptions::OnSave()
{
    // A value that slipped past its field's check (Enter pressed in it) is
    // refused here rather than stored: a zero note height hides every note.
    m_checking = true;
    // && stops at the first failure, so at most one message shows and the focus lands on that
    // edit.
    const bool inRange = CheckRange(IDC_NOTE_HEIGHT) && CheckRange(IDC_THUMBNAIL_WIDTH);
    m_checking = false;
    if (!inRange)
        return;
    // m_checking stays set to the end, so deferred focus checks queued while saving do nothing.
    m_checking = true;
    CSettings& s = m_ctx.database.Settings();
    long value = 0;
    if (m_noteHeight->GetValue().ToLong(&value))
        s.SetNoteHeight(static_cast<int32_t>(value));
    if (m_thumbnailWidth->GetValue().ToLong(&value))
        s.SetThumbnailWidth(static_cast<int32_t>(value));
    // A size the list does not hold keeps the one set before.
    if (m_fontSize->GetSelection() != wxNOT_FOUND && m_fontSize->GetStringSelection().ToLong(&value))
        s.SetFontSize(static_cast<int32_t>(value));
    if (m_linkType->GetSelection() != wxNOT_FOUND)
        s.SetNoteLinkType(m_linkType->GetSelection());
    if (m_emailType->GetSelection() != wxNOT_FOUND)
        s.SetNoteEmailType(m_emailType->GetSelection());
    // Only a changed selection is stored, which keeps a stored font this desktop lacks.
    if (m_font->GetSelection() != wxNOT_FOUND && m_font->GetSelection() != m_fontAtOpening)
        s.SetFontName(Narrow(m_font->GetStringSelection()));
    s.SetCreateThumbnail(m_thumbnail->GetValue() ? 1 : 0);
    s.SetSmtpServer(Narrow(m_smtpServer->GetValue()));
    s.SetSmtpUser(Narrow(m_smtpUser->GetValue()));
    // Failures of the autostart entry are not reported, as the check box's
    // state after the next opening shows them.
    if (m_startup->GetValue() && !m_startupAtOpening)
        (void)CreateStartupLink(Narrow(wxStandardPaths::Get().GetExecutablePath()));
    else if (!m_startup->GetValue() && m_startupAtOpening)
        (void)RemoveStartupLink();
    s.SetStartMinimized(m_startMinimized->GetValue() ? 1 : 0);
    s.SetMinimizeOnClose(m_minimizeOnClose->GetValue() ? 1 : 0);
    s.SetFontColor(SettingFromColour(m_fontColor->GetColour()));
    s.SetBackgroundColor(SettingFromColour(m_backgroundColor->GetColour()));
    // Only a changed scheme rewrites the six colours, taken from its row of kSchemeColours in the
    // order listed there.
    const int scheme = m_scheme->GetSelection();
    const bool schemeChanged = scheme != wxNOT_FOUND && scheme != m_schemeAtOpening;
    if (schemeChanged) {
        const CRgb* row = kSchemeColours[scheme];
        s.SetColorListBoxTitle(row[0].Setting());
        s.SetColorListBoxBackgroundSelection(row[1].Setting());
        s.SetColorListBoxBackground(row[2].Setting());
        s.SetColorCalendarBackground(row[3].Setting());
        s.SetColorCalendarTitleBackground(row[4].Setting());
        s.SetColorNoteTitleBackground(row[5].Setting());
    }
    const std::string path = Narrow(m_notePath->GetValue());
    // An empty path is never stored.
    const bool pathChanged = path != m_pathAtOpening && !path.empty();
    if (pathChanged)
        s.SetNotePath(path);
    (void)m_ctx.SaveSettings(); // a failure is told, and the next save writes this too
    // Colours are applied after the settings are saved. The store is reloaded last, after the
    // folder has been remembered for the next start.
    if (schemeChanged)
        ApplyScheme();
    if (pathChanged) {
        // The next start looks there too; when that cannot be written, the
        // user hears why (the notes there are opened all the same).
        std::string why;
        if (!RememberStorageFolder(DefaultStorageEnvironment(), path, &why))
            m_ctx.messages.ShowMessage("Quillnote could not remember the storage folder " + path +
                                           " for its next start:\n\n" + why +
                                           "\n\nIts notes are opened now; the next start opens the folder it "
                                           "opened before.",
                                       "Error", MsgButtons::Ok, MsgIcon::Error);
        // The new folder is opened whether or not remembering it worked.
        ReloadStore(m_ctx, path);
    }
    SetReturnCode(wxID_OK);
    EndDialog(wxID_OK);
}

void CDialogOptions::ApplyScheme()
{
    ApplyColourScheme(m_ctx);
}
