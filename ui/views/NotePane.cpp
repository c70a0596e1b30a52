#include "ui/views/NotePane.h"

#include <cstdio>
#include <wx/frame.h>
#include <wx/infobar.h>

#include "ui/base/AppContext.h"
#include "ui/views/CommandTarget.h"
#include "ui/views/OutsideChanges.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/HTMLNoteView.h"
#include "ui/views/NoteContainer.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/wx/HtmlEngine.h"
#include "platform/TextCodec.h"
#include "store/NoteDatabase.h"
#include "ui/views/NoteTitle.h"

CNotePane::CNotePane(CHTMLListBox& list, CNoteContainer* frame) : m_list(list), m_frame(frame) {}

CNotePane::~CNotePane()
{
    CAppContext& ctx = m_list.Context();
    if (ctx.focusedDocWindow == m_view.get())
        ctx.focusedDocWindow = nullptr;
}

void CNotePane::CreateView()
{
    if (!m_view)
        m_view = std::make_unique<CHTMLNoteView>(*this, m_frame);
}

void CNotePane::Attach(NoteListEntry* entry, const std::string& filePath)
{
    m_entry = entry;
    m_filePath = filePath;
    m_hasDocument = false;
    m_pageColour.reset();
    OfferRemotePictures(0);
}

void CNotePane::OfferRemotePictures(int count)
{
    if (count <= 0) {
        if (m_remoteBar && m_remoteBar->IsShown()) {
            m_remoteBar->Hide();
            m_frame->Relayout();
        }
        return;
    }
    if (!m_remoteBar) {
        m_remoteBar = new wxInfoBar(m_frame, CNoteContainer::IdRemoteBar);
        m_remoteBar->SetShowHideEffects(wxSHOW_EFFECT_NONE, wxSHOW_EFFECT_NONE);
        m_remoteBar->AddButton(wxID_YES, "Show Pictures");
        m_remoteBar->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
            if (event.GetId() == wxID_YES)
                ShowRemotePictures();
            m_remoteBar->Hide();
            m_frame->Relayout();
        });
    }
    m_remoteBar->ShowMessage(count == 1 ? "A picture from the internet in this note is not shown, so that no one "
                                          "learns when you read it."
                                        : "Pictures from the internet in this note are not shown, so that no one "
                                          "learns when you read it.",
                             wxICON_INFORMATION);
    m_frame->Relayout();
}

void CNotePane::ShowRemotePictures()
{
    CHtmlEngine* engine = Engine();
    const CNoteRecord* note = Record();
    if (!engine || !note || !m_hasDocument)
        return;
    const NoteId id = note->m_noteId;
    // Shown again from its file with the pictures let through, this time only.
    engine->ShowRemotePicturesOnce([this, id](bool done) {
        if (!done) {
            if (auto* window = dynamic_cast<wxFrame*>(wxGetTopLevelParent(m_frame)))
                window->SetStatusText("The pictures could not be shown: the engine's filter for them could not be made",
                                      0);
            return;
        }
        if (!Record() || Record()->m_noteId != id)
            return;
        Save(false);
        Load();
    });
}

const CNoteRecord* CNotePane::Record() const
{
    return m_entry ? m_entry->record : nullptr;
}

CHtmlEngine* CNotePane::Engine() const
{
    return m_view ? &m_view->Engine() : nullptr;
}

void CNotePane::Load()
{
    if (!m_entry || !m_view)
        return;
    m_hasDocument = false;
    m_view->m_loading = true;
    // The engine reads the page itself: the page as shown is the one whose
    // outside changes are looked for from now on.
    (void)m_list.Context().fileSystem.Remember(m_filePath);
    m_view->Navigate(m_entry->url);
}

void CNotePane::Save(bool force)
{
    CHtmlEngine* engine = Engine();
    const CNoteRecord* note = Record();
    CAppContext& ctx = m_list.Context();
    if (m_saving || !engine || !note || ctx.ReadOnly())
        return;
    if (!m_hasDocument) {
        // Nothing loaded to save from.
        if (m_list.m_currentPane == this)
            m_list.m_currentPane = nullptr;
        return;
    }
    // The hint counts too: a save that failed set it, should the page not
    // have been told.
    if (!force && !engine->ChangeHint() && !engine->IsDirty())
        return;
    m_saving = true;
    CNoteDatabase& db = ctx.database;
    // Taking the page clears its changed flag in the same step: keys typed
    // while the files are written count for the next save.
    const std::optional<CHtmlEngine::CPageText> page = engine->TakeChanges();
    if (!page) {
        // The engine gave no document text: keep the file as it is.
        m_saving = false;
        return;
    }
    if (PageChangedOutside(ctx, m_filePath)) {
        // Another program wrote the page since it was shown here: its page
        // stays, and what was typed here becomes a note of its own. The
        // watcher shows the other program's page.
        (void)KeepTypedTextAsNewNote(ctx, *note, page->html, page->text);
        m_saving = false;
        return;
    }
    db.TouchNote(*note);
    if (m_titleBar)
        m_titleBar->SetModifiedTime(note->m_modified);
    (void)ctx.SaveDatabase(); // a failure is told, and the next save writes this too
    const bool saved = WriteNoteFiles(ctx, *note, m_filePath, page->html, page->text, m_pageColour);
    if (saved)
        m_pageColour.reset();
    // What could not be written stays in the window and is tried again.
    if (!saved)
        engine->MarkDirty();
    m_saving = false;
}

bool WriteNoteFiles(CAppContext& ctx, const CNoteRecord& note, const std::string& pagePath, const std::string& html,
                    const std::string& text, const std::optional<CPageColour>& pageColour)
{
    CNoteDatabase& db = ctx.database;
    IFileSystem& fs = db.FileSystem();
    auto write = [&ctx, &fs](const std::string& path, const std::string& bytes) {
        const bool ok = fs.WriteFileAtomic(path, bytes);
        return ctx.CheckFileWrite(ok, path, ok ? std::string() : fs.LastError());
    };
    const bool pageSaved = write(pagePath, EncodeUtf16File(PrepareNoteHtmlForSave(html, db.BinFolderUrl(), pageColour)));
    const bool textSaved = write(db.TextPath(note), EncodeUtf16File(text));
    return pageSaved && textSaved;
}

std::string CNotePane::GetBodyText()
{
    return m_hasDocument && Engine() ? Engine()->BodyText() : std::string();
}

bool CNotePane::InsertHtmlAtCaret(const std::string& html)
{
    return m_hasDocument && Engine() && Engine()->InsertHtml(html);
}

void CNotePane::SetBackground(const CPageColour& colour)
{
    CHtmlEngine* engine = Engine();
    if (!m_hasDocument || !engine)
        return;
    if (engine->SelectionIsText()) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
        RunNoteCommand(m_list.Context(), *engine, "hiliteColor", hex);
        return;
    }
    m_pageColour = colour;
    Save(true);
    if (!m_pageColour) // written: show the page as the file now has it
        Load();
}
