#pragma once
#include <functional>
#include <string>

class wxWindow;

// The page the user set up (Page Setup), in millimetres; unknown until set.
struct CPrintPageSetup {
    bool known = false;
    double paperWidth = 0, paperHeight = 0; // portrait
    bool landscape = false;
    double top = 0, bottom = 0, left = 0, right = 0;
};

// Printing the document an HTML engine shows (its wxWebView, `view`) with
// the engine's own print operation. `done` follows when the job has been
// handed on (true) or failed or was cancelled (false, with a reason when
// there is one).
using PrintDone = std::function<void(bool ok, const std::string& error)>;

// The print dialog, owned by `parent`'s window; returns once it has closed.
// The choices made there are kept for the next print of the run.
void PrintWithDialog(wxWindow* view, wxWindow* parent, const CPrintPageSetup& page, PrintDone done);
// Straight to a PDF file, without a dialog or a printer.
void PrintToPdf(wxWindow* view, const std::string& pdfPath, const CPrintPageSetup& page, PrintDone done);
