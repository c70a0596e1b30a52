/*
 * Prints and previews the note shown in the note list. Preview passes the page text to a
 * wxHtmlEasyPrinting object that is made on first use. Printing loads the page into a hidden
 * CPrintHTMLView, and once it has loaded, hands the engine's window to CHtmlPrinter, which writes
 * a PDF when m_printToFile is set and otherwise shows the print dialog. Both paths use the page
 * setup stored in the easy printer. m_result records the last print's outcome; the printer
 * callback reaches it through a weak pointer.
 */
#include "ui/views/PrintNote.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <wx/html/htmprint.h>
#include <wx/window.h>

#include "ui/base/AppContext.h"
#include "ui/views/CommandTarget.h"
#include <wx/frame.h>
#include "ui/views/HTMLListBox.h"
#include "ui/views/NotePane.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "platform/UserMessages.h"
#include "platform/wx/HtmlEngine.h"
#include "platform/wx/HtmlPrint.h"
#include "store/NoteDatabase.h"
#include "store/NoteRecord.h"
#include "store/StoreUrl.h"
#include "ui/views/NoteTitle.h"
#include "tools/PrintPage.h"

namespace {

// The name by which PrintViewOf finds an existing view among the list's children, so each list
// gets only one.
constexpr const char* kPrintViewName = "quillnote-print-view";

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
        // The view is 1 x 1 and hidden; it exists only to load the page for printing.
        Hide();
    }
    // The engine is destroyed first, while this window is still complete.
    ~CPrintHTMLView() override { m_engine.reset(); }

    // Loads `page`; `print` follows with the engine's window once it has loaded.
    void Print(const std::string& page, const std::string& baseUrl, std::function<void(wxWindow*)> print)
    {
        // A second Print before the load finishes replaces the pending callback.
        m_print = std::move(print);
        m_engine->ShowHtml(page, baseUrl);
    }

private:
    void OnLoaded()
    {
        // A load with no print pending, or after its print has been scheduled, does nothing.
        if (!m_print)
            return;
        // After the load handler: the print dialog runs an event loop of its own.
        CallAfter([this, print = std::move(m_print)] { print(m_engine->Window()); });
        // Set explicitly empty, because a moved-from std::function has no guaranteed state; later
        // loads then do not print again.
        m_print = nullptr;
    }

    std::unique_ptr<CHtmlEngine> m_engine;
    std::function<void(wxWindow*)> m_print;
};

CPrintHTMLView* PrintViewOf(CHTMLListBox& list)
{
    // Searches the list and its children by name; the first call creates the view as the list's
    // child.
    if (wxWindow* found = wxWindow::FindWindowByName(kPrintViewName, &list))
        return static_cast<CPrintHTMLView*>(found);
    return new CPrintHTMLView(&list);
}

const CNoteRecord* PrintedNote(CAppContext& ctx)
{
    CNotePane* pane = ShownNotePane(ctx);
    return pane ? pane->Record() : nullptr;
}

} // namespace

CNotePrinting::CNotePrinting(CAppContext& ctx)
    : m_ctx(ctx), m_printer(std::make_unique<CHtmlPrinter>()), m_result(std::make_shared<PrintResult>(PrintResult::None))
{
}

CNotePrinting::~CNotePrinting() = default;

wxHtmlEasyPrinting& CNotePrinting::EasyPrinting()
{
    if (!m_easy) {
        // Created on first use. The parent is set on every call to the context's current main
        // frame.
        m_easy = std::make_unique<wxHtmlEasyPrinting>("Print");
        m_easy->SetStandardFonts(12);
        // Preview and print without the easy printer's own header and footer.
        m_easy->SetHeader(wxEmptyString);
        m_easy->SetFooter(wxEmptyString);
    }
    m_easy->SetParentWindow(m_ctx.mainFrame);
    return *m_easy;
}

CPrintPageSetup CNotePrinting::PageFromSetup() const
{
    CPrintPageSetup page;
    // Until the easy printer exists, `known` stays false and the page keeps its defaults.
    if (!m_easy)
        return page;
    wxPageSetupDialogData* data = m_easy->GetPageSetupData();
    const wxSize paper = data->GetPaperSize();
    // A paper size that is zero or negative is treated as unknown.
    if (paper.x <= 0 || paper.y <= 0)
        return page;
    page.known = true;
    page.paperWidth = paper.x;
    page.paperHeight = paper.y;
    page.landscape = data->GetPrintData().GetOrientation() == wxLANDSCAPE;
    // Margins are taken as the page setup data holds them, in millimetres, like the paper size.
    page.left = data->GetMarginTopLeft().x;
    page.top = data->GetMarginTopLeft().y;
    page.right = data->GetMarginBottomRight().x;
    page.bottom = data->GetMarginBottomRight().y;
    return page;
}

bool CNotePrinting::CanPrint() const
{
    return PrintedNote(m_ctx) != nullptr;
}

void CNotePrinting::Print(bool preview)
{
    const CNoteRecord* note = PrintedNote(m_ctx);
    if (!note)
        return;
    CNoteDatabase& db = m_ctx.database;
    const std::string path = db.NoteFilePath(note->m_noteId);
    std::string bytes;
    if (!db.FileSystem().ReadFile(path, bytes)) {
        m_ctx.messages.ShowMessage("Unable to open note", "Error", MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    // The page as the file holds it: its line breaks stay, so that words on
    // two lines keep their blank.
    m_lastPage = PageWithHeading(DecodeUtf16File(bytes), PrintHeading(note->m_title));
    *m_result = PrintResult::None;
    if (preview) {
        // Embedded files resolve against the note's folder. The toolkit logs
        // why a preview could not be made; the user hears that it was not.
        if (!EasyPrinting().PreviewText(wxString::FromUTF8(m_lastPage), wxString::FromUTF8(db.HtmlFolder() + "/")))
            m_ctx.messages.ShowMessage("Unable to show the print preview", "Error", MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    CPrintHTMLView* view = PrintViewOf(*m_ctx.noteList);
    // When printing, relative files resolve against the note file's own URL.
    view->Print(m_lastPage, FileUrlFromPath(path),
                [this, view](wxWindow* engine) { PrintLoaded(engine, wxGetTopLevelParent(view)); });
}

void CNotePrinting::PrintLoaded(wxWindow* engine, wxWindow* owner)
{
    *m_result = PrintResult::Pending;
    // If this object is destroyed before the printer finishes, lock() fails and nothing is
    // written.
    std::weak_ptr<PrintResult> result = m_result;
    auto done = [result](bool ok, const std::string& error) {
        if (const std::shared_ptr<PrintResult> shared = result.lock())
            *shared = ok ? PrintResult::Done : PrintResult::Failed;
        if (!ok && !error.empty())
            std::fprintf(stderr, "quillnote: printing failed: %s\n", error.c_str());
    };
    // A non-empty m_printToFile writes a PDF there without a dialog.
    if (!m_printToFile.empty())
        m_printer->PrintToPdf(engine, m_printToFile, PageFromSetup(), done);
    else
        m_printer->PrintWithDialog(engine, owner, PageFromSetup(), done);
}

void CNotePrinting::PageSetup()
{
    EasyPrinting().PageSetup();
}
