#pragma once
#include <memory>
#include <string>

class CAppContext;
class CHtmlPrinter;
class wxHtmlEasyPrinting;
class wxWindow;
struct CPrintPageSetup;

enum class PrintResult { None, Pending, Done, Failed };

// Print, Print Preview and Page Setup of the note on screen, wherever the
// keyboard focus is. The note is printed as last saved, read from its file,
// with its title as a heading in front of the body; the heading goes into
// the copy that is printed, never into the note file. One per main window,
// kept by its context: the page setup and the print dialog's choices last
// for the run. UI thread only.
class CNotePrinting {
public:
    explicit CNotePrinting(CAppContext& ctx);
    ~CNotePrinting();
    CNotePrinting(const CNotePrinting&) = delete;
    CNotePrinting& operator=(const CNotePrinting&) = delete;

    // Print (the print dialog) or Print Preview of the note on screen. Nothing
    // happens without one; a note file that cannot be read gives "Unable to open note".
    void Print(bool preview);
    // Whether Print and Print Preview can run now.
    bool CanPrint() const;
    // The page setup dialog; its choices are used by both.
    void PageSetup();

    // What the last print or preview was given (the page with its heading).
    const std::string& LastPage() const { return m_lastPage; }
    // Test hook: prints go to this PDF file instead of through the dialog
    // (empty: the dialog again). LastResult then tells when the file is written.
    void SetPrintToFile(const std::string& pdfPath) { m_printToFile = pdfPath; }
    PrintResult LastResult() const { return *m_result; }

private:
    wxHtmlEasyPrinting& EasyPrinting();
    CPrintPageSetup PageFromSetup() const;
    // Hands the page the print view has loaded on to the printer.
    void PrintLoaded(wxWindow* engine, wxWindow* owner);

    CAppContext& m_ctx;
    std::unique_ptr<wxHtmlEasyPrinting> m_easy;
    std::unique_ptr<CHtmlPrinter> m_printer;
    std::string m_lastPage;
    std::string m_printToFile;
    // Shared with the job under way, whose end may come after this has gone.
    std::shared_ptr<PrintResult> m_result;
};
