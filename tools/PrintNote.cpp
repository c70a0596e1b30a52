/*
 * Prints and previews the note on screen from its saved file, with its title heading added to the
 * copy. Preview uses a wxHtmlEasyPrinting made on first use, and real prints read their paper and
 * margins from that printer's page setup data. A real print loads the page into a hidden HTML view
 * under the note list. On the view's load event it prints through the dialog, or to the test
 * hook's PDF. File-scope state links the calls: the last page, the PDF path, and a result that
 * goes from None to Pending and then to Done or Failed.
 */
#include "tools/PrintNote.h"

#include <cstdio>
#include <memory>
#include <wx/html/htmprint.h>
#include <wx/window.h>

#include "app/AppContext.h"
#include "app/EditCommands.h"
#include "app/MainFrame.h"
#include "notes/HTMLListBox.h"
#include "notes/NotePane.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "platform/UserMessages.h"
#include "platform/wx/HtmlEngine.h"
#include "platform/wx/HtmlPrint.h"
#include "store/NoteDatabase.h"
#include "store/NoteRecord.h"
#include "store/StoreUrl.h"
#include "tools/NoteTitle.h"
#include "tools/PrintPage.h"

namespace {

// The view is found among the note list's descendants by this name, so each list gets one print
// view however often Print runs.
constexpr const char* kPrintViewName = "quillnote-print-view";

std::string g_lastPage;
std::string g_printToFile;
PrintResult g_result = PrintResult::None;
// Made on first use by EasyPrinting and kept for the run; until then PageFromSetup has no choices
// to read.
std::unique_ptr<wxHtmlEasyPrinting> g_easy;

wxHtmlEasyPrinting& EasyPrinting(CAppContext& ctx)
{
    if (!g_easy) {
        g_easy = std::make_unique<wxHtmlEasyPrinting>("Print");
        g_easy->SetStandardFonts(12);
        // Preview and print without the easy printer's own header and footer.
        g_easy->SetHeader(wxEmptyString);
        g_easy->SetFooter(wxEmptyString);
    }
    g_easy->SetParentWindow(ctx.mainFrame);
    return *g_easy;
}

// Paper and margins come from the page setup, in the millimetres wxPageSetupDialogData uses.
// `known` stays unset when no easy printer exists yet or the paper size is not positive, for
// example 0 x 0.
CPrintPageSetup PageFromSetup()
{
    CPrintPageSetup page;
    if (!g_easy)
        return page;
    wxPageSetupDialogData* data = g_easy->GetPageSetupData();
    const wxSize paper = data->GetPaperSize();
    if (paper.x <= 0 || paper.y <= 0)
        return page;
    page.known = true;
    page.paperWidth = paper.x;
    page.paperHeight = paper.y;
    page.landscape = data->GetPrintData().GetOrientation() == wxLANDSCAPE;
    page.left = data->GetMarginTopLeft().x;
    page.top = data->GetMarginTopLeft().y;
    page.right = data->GetMarginBottomRight().x;
    page.bottom = data->GetMarginBottomRight().y;
    return page;
}

// The hidden view that prints: one per note list, kept for the run.
class CPrintHTMLView : public wxWindow {
public:
    explicit CPrintHTMLView(wxWindow* parent) : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(1, 1))
    {
        SetName(kPrintViewName);
        CHtmlEngineEvents events;
        events.loaded = [this](const std::string&) { OnLoaded(); };
        events.navigating = [](const std::string&) { return false; };
        m_engine = std::make_unique<CHtmlEngine>(this, std::move(events));
        Hide();
    }
    ~CPrintHTMLView() override { m_engine.reset(); }

    void Print(const std::string& page, const std::string& baseUrl)
    {
        // Set before loading, so that only the load this call starts prints; other loads reach
        // OnLoaded and are ignored.
        m_printPending = true;
        m_engine->ShowHtml(page, baseUrl);
    }

private:
    void OnLoaded()
    {
        if (!m_printPending)
            return;
        // Cleared first, so that a second load event for the same page does not print it twice.
        m_printPending = false;
        // After the load handler: the print dialog runs an event loop of its own.
        CallAfter([this] {
            // Stays Pending until `done` runs; an error goes to stderr only when the printer gave
            // one.
            g_result = PrintResult::Pending;
            auto done = [](bool ok, const std::string& error) {
                g_result = ok ? PrintResult::Done : PrintResult::Failed;
                if (!ok && !error.empty())
                    std::fprintf(stderr, "quillnote: printing failed: %s\n", error.c_str());
            };
            if (!g_printToFile.empty())
                PrintToPdf(m_engine->Window(), g_printToFile, PageFromSetup(), done);
            else
                PrintWithDialog(m_engine->Window(), wxGetTopLevelParent(this), PageFromSetup(), done);
        });
    }

    std::unique_ptr<CHtmlEngine> m_engine;
    bool m_printPending = false;
};

// The static_cast holds as long as no other window under the list carries kPrintViewName; a new
// view is owned by the list as its parent.
CPrintHTMLView* PrintViewOf(CHTMLListBox& list)
{
    if (wxWindow* found = wxWindow::FindWindowByName(kPrintViewName, &list))
        return static_cast<CPrintHTMLView*>(found);
    return new CPrintHTMLView(&list);
}

} // namespace

namespace {

const CNoteRecord* PrintedNote(CAppContext& ctx)
{
    CNotePane* pane = ShownNotePane(ctx);
    return pane ? pane->Record() : nullptr;
}

} // namespace

bool CanPrintNote(CAppContext& ctx)
{
    return PrintedNote(ctx) != nullptr;
}

void PrintNote(CAppContext& ctx, bool preview)
{
    const CNoteRecord* note = PrintedNote(ctx);
    if (!note)
        return;
    CNoteDatabase& db = ctx.database;
    const std::string path = db.NoteFilePath(note->m_noteId);
    std::string bytes;
    if (!db.FileSystem().ReadFile(path, bytes)) {
        ctx.messages.ShowMessage("Unable to open note", "Error", MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    // The page as the file holds it: its line breaks stay, so that words on
    // two lines keep their blank.
    g_lastPage = PageWithHeading(DecodeUtf16File(bytes), PrintHeading(note->m_title));
    // Reset so that LastPrintResult does not report an earlier run; a preview leaves it None.
    g_result = PrintResult::None;
    // Preview resolves relative links against the HTML folder with a trailing slash; print
    // resolves them against the note file's own URL.
    if (preview) {
        // Embedded files resolve against the note's folder.
        EasyPrinting(ctx).PreviewText(wxString::FromUTF8(g_lastPage), wxString::FromUTF8(db.HtmlFolder() + "/"));
        return;
    }
    // Returns before anything is printed: the view prints after its load event, and the outcome
    // shows later in LastPrintResult.
    PrintViewOf(*ctx.noteList)->Print(g_lastPage, FileUrlFromPath(path));
}

void PageSetup(CAppContext& ctx)
{
    EasyPrinting(ctx).PageSetup();
}

const std::string& LastPrintedPage()
{
    return g_lastPage;
}

void SetPrintToFile(const std::string& pdfPath)
{
    g_printToFile = pdfPath;
}

PrintResult LastPrintResult()
{
    return g_result;
}
