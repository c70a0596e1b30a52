/*
 * Builds the toolbar row and keeps it in step with the note being edited. The constructor fills
 * the sort, font and size boxes, creates the buttons from kButtons and starts with the formatting
 * controls off. UpdateFormatControls, called with whether a note can be formatted, enables those
 * controls and copies the caret's format into them, changing a control only when what it shows has
 * changed. The button, font, size and colour handlers turn choices into application or note
 * commands, each put off while a script call waits, and the search box hands its text to the note
 * search.
 */
#include "ui/views/ToolbarSearch.h"

#include <algorithm>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/fontenum.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "ui/views/CommandTarget.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/NotePane.h"
#include "notes/NoteSearch.h"
#include "ui/views/NoteTab.h"
#include "platform/FontMatch.h"
#include "platform/wx/ColourPopup.h"
#include "platform/wx/FlatButton.h"
#include "platform/wx/HtmlEngine.h"
#include "ui/base/Icons.h"

namespace {

// A choice's index is the order handed to ChangeSortOrder and taken back by ShowSortOrder, so this
// list keeps that order.
constexpr const char* kSortOrders[] = {
    "Insertion Sort Order",       "Priority",
    "Due Date",                   "Modification Time - Latest",
    "Modification Time - Oldest", "Creation Time - Latest",
    "Creation Time - Oldest",
};
// Index 0 is the blank shown when no size is known; indexes 1 to 7 match the engine's steps, so
// FontPointsForStep indexes it directly with the step.
constexpr const char* kFontSizes[] = {" ", "8", "10", "12", "14", "18", "24", "36"};
// Points for steps 1 to 7, at index step-1; the same numbers as kFontSizes from index 1.
constexpr int kStepPoints[] = {8, 10, 12, 14, 18, 24, 36};

// One toolbar button: its id, its tooltip, its icon and whether it stays pressed as a check
// button.
struct CButtonSpec {
    int id;
    const char* tip;
    Icon icon;
    bool check;
};

constexpr CButtonSpec kButtons[] = {
    {CToolbarSearch::IdNewNote, "New Note", Icon::NewNote, false},
    {CToolbarSearch::IdTabs, "Tabs", Icon::Tabs, false},
    {CToolbarSearch::IdFontColor, "Font Color", Icon::FontColor, false},
    {CToolbarSearch::IdBackgroundColor, "Background Color", Icon::BackgroundColor, false},
    {CToolbarSearch::IdBold, "Bold", Icon::Bold, true},
    {CToolbarSearch::IdItalic, "Italic", Icon::Italic, true},
    {CToolbarSearch::IdUnderline, "Underline", Icon::Underline, true},
    {CToolbarSearch::IdNumberedList, "Numbered List", Icon::NumberedList, true},
    {CToolbarSearch::IdBulletList, "Bullet List", Icon::BulletList, true},
    {CToolbarSearch::IdLeftJustify, "Left Justify", Icon::AlignLeft, true},
    {CToolbarSearch::IdCenter, "Center", Icon::AlignCenter, true},
    {CToolbarSearch::IdRightJustify, "Right Justify", Icon::AlignRight, true},
    {CToolbarSearch::IdDecreaseIndent, "Decrease Indent", Icon::Outdent, false},
    {CToolbarSearch::IdIncreaseIndent, "Increase Indent", Icon::Indent, false},
};

// The check buttons and the application command each one runs.
constexpr std::pair<int, int> kCheckCommands[] = {
    {CToolbarSearch::IdBold, ID_FORMAT_BOLD},          {CToolbarSearch::IdItalic, ID_FORMAT_ITALIC},
    {CToolbarSearch::IdUnderline, ID_FORMAT_UNDERLINE}, {CToolbarSearch::IdLeftJustify, ID_ALIGN_LEFT},
    {CToolbarSearch::IdCenter, ID_ALIGN_CENTER},        {CToolbarSearch::IdRightJustify, ID_ALIGN_RIGHT},
    {CToolbarSearch::IdDecreaseIndent, ID_OUTDENT},     {CToolbarSearch::IdIncreaseIndent, ID_INDENT},
    {CToolbarSearch::IdBulletList, ID_BULLET_LIST},     {CToolbarSearch::IdNumberedList, ID_NUMBERED_LIST},
};

// Every control that is off while no note can be formatted.
constexpr int kFormatGroup[] = {
    CToolbarSearch::IdBold,         CToolbarSearch::IdItalic,         CToolbarSearch::IdUnderline,
    CToolbarSearch::IdBulletList,   CToolbarSearch::IdNumberedList,   CToolbarSearch::IdLeftJustify,
    CToolbarSearch::IdCenter,       CToolbarSearch::IdRightJustify,   CToolbarSearch::IdFontName,
    CToolbarSearch::IdFontSize,     CToolbarSearch::IdFontColor,      CToolbarSearch::IdBackgroundColor,
    CToolbarSearch::IdDecreaseIndent, CToolbarSearch::IdIncreaseIndent,
};

// Returns the text without leading and trailing whitespace, as UTF-8.
std::string Trimmed(const wxString& text)
{
    wxString copy = text;
    copy.Trim(true).Trim(false);
    return std::string(copy.utf8_str());
}

} // namespace

int FontStepForPoints(int points)
{
    // Searches the table: 14 points gives step 4, while 16, which is not listed, comes back as 16.
    for (int step = 1; step <= 7; ++step)
        if (kStepPoints[step - 1] == points)
            return step;
    return points;
}

const char* FontPointsForStep(int step)
{
    // Step 3 gives "12"; 0, 8 or any other step gives the blank entry.
    return step >= 1 && step <= 7 ? kFontSizes[step] : kFontSizes[0];
}

CSearchBox::CSearchBox(wxWindow* parent, wxWindowID id)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER)
{
    // The placeholder is only shown: an empty box never searches for it.
    SetHint(kPlaceholder);
}

CToolbarSearch::CToolbarSearch(wxWindow* parent, CAppContext& ctx)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE), m_ctx(ctx)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);

    // Each drop-down as wide as the toolkit needs for its longest item.
    m_sortOrder = new wxChoice(this, IdSortOrder);
    for (const char* order : kSortOrders)
        m_sortOrder->Append(order);
    // Index 0, insertion order, until ShowSortOrder reports a tab's order.
    m_sortOrder->SetSelection(0);
    m_sortOrder->SetToolTip("Sort Order");
    row->Add(m_sortOrder, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(2));

    wxArrayString fonts = wxFontEnumerator::GetFacenames();
    fonts.Sort();
    // A blank first entry, shown when no font is known; ShownFontName returns the same blank.
    fonts.Insert(" ", 0);
    m_fontName = new wxComboBox(this, IdFontName, " ", wxDefaultPosition, wxDefaultSize, fonts,
                                wxCB_READONLY);
    m_fontName->SetToolTip("Fonts");
    row->Add(m_fontName, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(4));

    m_fontSize = new wxChoice(this, IdFontSize);
    for (const char* size : kFontSizes)
        m_fontSize->Append(size);
    m_fontSize->SetSelection(0);
    m_fontSize->SetToolTip("Font Size");
    row->Add(m_fontSize, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(2));
    row->AddSpacer(FromDIP(4));

    const int buttonHeight = FromDIP(24);
    for (const CButtonSpec& spec : kButtons) {
        auto* button = new CFlatButton(this, spec.id, wxDefaultPosition, wxSize(buttonHeight, buttonHeight), spec.check);
        button->SetIcons(IconBundle(spec.icon));
        button->SetToolTip(spec.tip);
        row->Add(button, 0, wxALIGN_CENTER_VERTICAL);
        // A gap after the Tabs, Background Color, Underline, Bullet List and Right Justify buttons
        // splits the buttons into groups.
        if (spec.id == IdTabs || spec.id == IdBackgroundColor || spec.id == IdUnderline ||
            spec.id == IdBulletList || spec.id == IdRightJustify)
            row->AddSpacer(FromDIP(6));
    }

    // The stretch pushes the search box to the right end.
    row->AddStretchSpacer();
    m_search = new CSearchBox(this, IdSearch);
    m_search->SetMinSize(wxSize(FromDIP(110), -1));
    row->Add(m_search, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 1, wxEXPAND | wxTOP | wxBOTTOM, FromDIP(2));
    SetSizer(column);

    // Click events of either type from any child reach OnButton, which tells the buttons apart by
    // their id.
    Bind(wxEVT_BUTTON, &CToolbarSearch::OnButton, this);
    Bind(wxEVT_CHECKBOX, &CToolbarSearch::OnButton, this);
    m_fontName->Bind(wxEVT_COMBOBOX, &CToolbarSearch::OnFontName, this);
    m_fontSize->Bind(wxEVT_CHOICE, &CToolbarSearch::OnFontSize, this);
    m_sortOrder->Bind(wxEVT_CHOICE, &CToolbarSearch::OnSortOrder, this);
    m_search->Bind(wxEVT_TEXT_ENTER, &CToolbarSearch::OnSearchEnter, this);

    // Starts off: the Bold button is still enabled here, so the whole format group is disabled and
    // the font boxes are blanked.
    UpdateFormatControls(false);
}

CToolbarSearch::~CToolbarSearch()
{
    // Cleared only while the context still points here, so a newer toolbar stays registered.
    if (m_ctx.toolbar == this)
        m_ctx.toolbar = nullptr;
    // The weak reference is null once the popup has gone, so only an open one is cancelled.
    if (m_colourPopup)
        m_colourPopup->Cancel();
}

CFlatButton* CToolbarSearch::Button(int id) const
{
    // Null when no child has the id or the child is not a CFlatButton.
    return dynamic_cast<CFlatButton*>(FindWindow(id));
}

void CToolbarSearch::UpdateFormatControls(bool enable)
{
    CFlatButton* bold = Button(IdBold);
    if (!enable) {
        // Forgetting the shown state makes the next enabled call fill every control again.
        m_shownFormat = {};
        for (int id : {IdBold, IdItalic, IdUnderline, IdBulletList, IdNumberedList, IdLeftJustify, IdCenter,
                       IdRightJustify})
            if (CFlatButton* button = Button(id); button && button->IsChecked())
                button->SetChecked(false);
        // The Bold button's enabled state stands for the whole group, so the group is switched and
        // the boxes blanked only on a change.
        if (bold->IsEnabled()) {
            for (int id : kFormatGroup)
                FindWindow(id)->Enable(false);
            if (m_fontName->GetValue() != " ")
                m_fontName->SetValue(" ");
            if (m_fontSize->GetSelection() != 0)
                m_fontSize->SetSelection(0);
        }
        return;
    }
    if (!bold->IsEnabled())
        for (int id : kFormatGroup)
            FindWindow(id)->Enable(true);
    CNotePane* pane = CommandPane(m_ctx);
    // With no pane to read, the controls are enabled but keep what they show.
    if (!pane)
        return;
    const CFormatState& state = pane->Engine()->FormatState();
    wxWindow* focus = wxWindow::FindFocus();
    // The tick asks four times a second: the controls change only when the
    // caret's format, or which box has the focus, did.
    if (!state.known || (state == m_shownFormat && focus == m_shownFocus))
        return;
    m_shownFormat = state;
    m_shownFocus = focus;
    const std::pair<int, bool> checks[] = {
        {IdBold, state.bold},
        {IdItalic, state.italic},
        {IdUnderline, state.underline},
        {IdBulletList, state.bulletList},
        {IdNumberedList, state.numberedList},
        {IdLeftJustify, state.justifyLeft},
        {IdCenter, state.justifyCenter},
        {IdRightJustify, state.justifyRight},
    };
    for (const auto& [id, on] : checks)
        Button(id)->SetChecked(on);
    // A box the user is in is not overwritten while they choose from it.
    if (focus != m_fontName) {
        const wxString name = ShownFontName(state.fontName);
        if (m_fontName->GetValue() != name)
            m_fontName->SetValue(name);
    }
    if (focus != m_fontSize) {
        // A step with no listed size maps to the blank entry at index 0; the other steps select
        // their size.
        const int index = m_fontSize->FindString(FontPointsForStep(state.fontSize));
        if (index != wxNOT_FOUND && index != m_fontSize->GetSelection())
            m_fontSize->SetSelection(index);
    }
}

wxString CToolbarSearch::ShownFontName(const std::string& family)
{
    // The caret's font as the page names it: a list of families, perhaps quoted.
    std::string first = family.substr(0, family.find(','));
    // Example: "'Times New Roman', serif" is cut at the comma, trimmed to "'Times New Roman'" and
    // unquoted to "Times New Roman".
    first = Trimmed(wxString::FromUTF8(first));
    // Only matching quotes at both ends are removed; a lone quote stays part of the name.
    if (first.size() >= 2 && (first.front() == '"' || first.front() == '\'') && first.back() == first.front())
        first = first.substr(1, first.size() - 2);
    // An empty or all-space family shows as the blank entry.
    if (first.empty())
        return " ";
    const wxString name = wxString::FromUTF8(first);
    if (m_fontName->FindString(name) != wxNOT_FOUND)
        return name;
    // A font this desktop does not have shows as the one it is drawn with;
    // one the list does not hold either (a family of a note made elsewhere) as blank.
    auto known = m_substitutes.find(first);
    // Each asked-for name is looked up once and cached, an empty answer included, so later ticks
    // do not call InstalledFontFamily again.
    if (known == m_substitutes.end())
        known = m_substitutes.emplace(first, InstalledFontFamily(first)).first;
    const wxString substitute = wxString::FromUTF8(known->second);
    return !substitute.empty() && m_fontName->FindString(substitute) != wxNOT_FOUND ? substitute : wxString(" ");
}

void CToolbarSearch::ShowSortOrder(int order)
{
    // Orders out of range are ignored, and the selection is set only when it differs.
    if (order >= 0 && order < static_cast<int>(m_sortOrder->GetCount()) && m_sortOrder->GetSelection() != order)
        m_sortOrder->SetSelection(order);
}

void CToolbarSearch::OnButton(wxCommandEvent& event)
{
    const int id = event.GetId();
    // A click while a script call waits acts once the call is over, not on
    // the note being asked.
    if (CHtmlEngine::ScriptDepth() > 0) {
        // The event is rebuilt from the id alone, which is all OnButton reads.
        CHtmlEngine::CallWhenNoScriptRuns(this, [this, id] {
            wxCommandEvent again(wxEVT_BUTTON, id);
            OnButton(again);
        });
        return;
    }
    CAppCommands* commands = m_ctx.commands;
    // The colour buttons only open the drop-down; they are handled before the check below, so they
    // work without commands or a note list.
    if (id == IdFontColor || id == IdBackgroundColor) {
        OpenColourPopup(id == IdBackgroundColor);
        return;
    }
    if (!commands || !m_ctx.noteList)
        return;
    // A command that is off does nothing: its button is greyed then.
    if (id == IdNewNote) {
        (void)commands->Run(ID_NEW);
        return;
    }
    if (id == IdTabs) {
        (void)commands->Run(ID_TABS);
        return;
    }
    // A check button runs its application command; the first match ends the search.
    for (const auto& [button, command] : kCheckCommands)
        if (button == id) {
            (void)commands->Run(command);
            break;
        }
    // The buttons follow what the note then says of the caret (a button
    // that flipped for a command that did nothing flips back).
    m_shownFormat = {};
    UpdateFormatControls(ChangeablePane(m_ctx) != nullptr);
}

void CToolbarSearch::OnFontName(wxCommandEvent& event)
{
    if (CHtmlEngine::ScriptDepth() > 0) {
        // Once the script call waiting now is over (see OnButton).
        CHtmlEngine::CallWhenNoScriptRuns(this, [this, event] {
            // The event was captured by value, so this copy outlives the handler call that
            // deferred it.
            wxCommandEvent again(event);
            OnFontName(again);
        });
        return;
    }
    const std::string name = Trimmed(m_fontName->GetValue());
    CNotePane* pane = ChangeablePane(m_ctx);
    // The blank entry trims to empty and changes no font, but the focus still goes back to the
    // note.
    if (pane && !name.empty())
        RunNoteCommand(m_ctx, *pane->Engine(), "fontName", name);
    FocusDocument(m_ctx);
}

void CToolbarSearch::OnFontSize(wxCommandEvent& event)
{
    if (CHtmlEngine::ScriptDepth() > 0) {
        // Once the script call waiting now is over (see OnButton).
        CHtmlEngine::CallWhenNoScriptRuns(this, [this, event] {
            wxCommandEvent again(event);
            OnFontSize(again);
        });
        return;
    }
    const std::string text = Trimmed(m_fontSize->GetStringSelection());
    CNotePane* pane = ChangeablePane(m_ctx);
    // A blank size, or no note to change, returns without moving the focus.
    if (!pane || text.empty())
        return;
    // The box lists points: "14" becomes step 4 and is sent as "4".
    const int step = FontStepForPoints(std::atoi(text.c_str()));
    RunNoteCommand(m_ctx, *pane->Engine(), "fontSize", std::to_string(step));
    FocusDocument(m_ctx);
}

void CToolbarSearch::OnSortOrder(wxCommandEvent&)
{
    // The tab strip re-sorts by the chosen index, which follows the order of kSortOrders.
    if (m_ctx.noteTab)
        m_ctx.noteTab->ChangeSortOrder(m_sortOrder->GetSelection());
}

void CToolbarSearch::OnSearchEnter(wxCommandEvent&)
{
    const std::string text = Trimmed(m_search->GetValue());
    // Whitespace alone does not search.
    if (text.empty())
        return;
    wxBusyCursor busy;
    RunSearch(text);
}

void CToolbarSearch::RunSearch(const std::string& text)
{
    // Without the list or the tab there are no notes to read and nowhere to show results.
    if (!m_ctx.noteList || !m_ctx.noteTab)
        return;
    // What was just typed counts: the note being edited writes its text first.
    if (CNotePane* pane = m_ctx.noteList->m_currentPane)
        pane->Save(false);
    // Only entries that carry a record are searched, in list order.
    std::vector<const CNoteRecord*> notes;
    notes.reserve(m_ctx.noteList->Entries().size());
    for (const auto& entry : m_ctx.noteList->Entries())
        if (entry->record)
            notes.push_back(entry->record);
    // When the search reports failure, the tab keeps showing what it showed before.
    if (!::RunSearch(m_ctx.database, notes, text, m_ctx.search))
        return;
    m_ctx.noteTab->ShowSearchResults();
}

void CToolbarSearch::OpenColourPopup(bool background)
{
    m_backgroundMode = background ? 1 : 0;
    wxWindow* anchor = FindWindow(background ? IdBackgroundColor : IdFontColor);
    if (m_colourPopup)
        m_colourPopup->Cancel(); // one drop-down at a time
    // The drop-down starts at white for the background and at black for the text.
    const wxColour initial = background ? *wxWHITE : *wxBLACK;
    // The callback gets the picked colour; the pane is looked up when the colour is applied, not
    // when the drop-down opened.
    m_colourPopup = CColourPopup::Open(anchor, initial, [this, background](const wxColour& colour) {
        auto apply = [this, background, colour] {
            if (background) {
                if (CNotePane* pane = ChangeablePane(m_ctx))
                    pane->SetBackground({colour.Red(), colour.Green(), colour.Blue()});
            } else if (CNotePane* pane = ChangeablePane(m_ctx)) {
                // The HTML form "#RRGGBB" is what the note's foreColor command is given.
                const std::string hex(colour.GetAsString(wxC2S_HTML_SYNTAX).utf8_str());
                RunNoteCommand(m_ctx, *pane->Engine(), "foreColor", hex);
            }
            FocusDocument(m_ctx);
        };
        // As a click on a button (see OnButton): once no script call waits.
        if (CHtmlEngine::ScriptDepth() > 0)
            CHtmlEngine::CallWhenNoScriptRuns(this, apply);
        else
            apply();
    });
}
