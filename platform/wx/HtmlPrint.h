#pragma once
#include <functional>
#include <memory>
#include <string>

class wxWindow;

// The page the user set up (Page Setup), in millimetres; unknown until set.
struct CPrintPageSetup {
    bool known = false;
    double paperWidth = 0, paperHeight = 0; // portrait
    bool landscape = false;
    double top = 0, bottom = 0, left = 0, right = 0;
};

// `done` follows when the job has been handed on (true) or failed or was
// cancelled (false, with a reason when there is one); it may come after the
// printer and the view have gone.
using PrintDone = std::function<void(bool ok, const std::string& error)>;

// Printing the document an HTML engine shows (its wxWebView, `view`) with
// the engine's own print operation. Keeps the choices made in the print
// dialog for its next print. UI thread only.
class CHtmlPrinter {
public:
    CHtmlPrinter();
    ~CHtmlPrinter();
    CHtmlPrinter(const CHtmlPrinter&) = delete;
    CHtmlPrinter& operator=(const CHtmlPrinter&) = delete;

    // The print dialog, owned by `parent`'s window; returns once it has closed.
    void PrintWithDialog(wxWindow* view, wxWindow* parent, const CPrintPageSetup& page, PrintDone done);
    // Straight to a PDF file, without a dialog or a printer.
    void PrintToPdf(wxWindow* view, const std::string& pdfPath, const CPrintPageSetup& page, PrintDone done);

private:
    struct CChoices; // the system's print settings
    std::unique_ptr<CChoices> m_choices;
};
