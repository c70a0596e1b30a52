/*
 * Prints the document of a wxWebView's WebKitGTK view with WebKit's own print operation, either
 * through the GTK print dialog or straight to a PDF file. NewOperation builds the operation,
 * applies the page setup and hangs a heap CJob on its "failed" and "finished" signals. "failed"
 * only records a reason, and "finished" reports to `done` and frees both the job and the
 * operation. PrintWithDialog reuses the settings kept in CChoices and stores the ones accepted in
 * the dialog. On cancel it frees the job itself, because no "finished" arrives.
 */
#include "platform/wx/HtmlPrint.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <wx/webview.h>
#include <wx/window.h>

#include <memory>

// The settings of the last print dialog, for the next one.
struct CHtmlPrinter::CChoices {
    // An owned reference, null until a dialog is first accepted; each later acceptance swaps in a
    // fresh copy.
    GtkPrintSettings* settings = nullptr;
    ~CChoices()
    {
        if (settings)
            g_object_unref(settings);
    }
};

namespace {

// Lives from NewOperation until OnFinished or the cancel path deletes it; an empty `error` means
// success.
struct CJob {
    PrintDone done;
    bool reported = false;
    std::string error;
};

// Null when the page is unknown, so the operation keeps its default page; otherwise the caller
// owns the returned reference.
GtkPageSetup* PageSetupFor(const CPrintPageSetup& page)
{
    if (!page.known)
        return nullptr;
    GtkPageSetup* setup = gtk_page_setup_new();
    GtkPaperSize* paper =
        gtk_paper_size_new_custom("quillnote", "Paper", page.paperWidth, page.paperHeight, GTK_UNIT_MM);
    gtk_page_setup_set_paper_size(setup, paper);
    gtk_paper_size_free(paper);
    gtk_page_setup_set_orientation(setup, page.landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                         : GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_page_setup_set_top_margin(setup, page.top, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(setup, page.bottom, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(setup, page.left, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(setup, page.right, GTK_UNIT_MM);
    return setup;
}

void OnFailed(WebKitPrintOperation*, GError* error, gpointer data)
{
    auto* job = static_cast<CJob*>(data);
    // "failed" comes before "finished", so OnFinished sees this reason and reports false with it.
    job->error = error && error->message ? error->message : "printing failed";
}

void OnFinished(WebKitPrintOperation* operation, gpointer data)
{
    // Takes ownership so the job is deleted on return; the unref drops the reference from
    // webkit_print_operation_new.
    std::unique_ptr<CJob> job(static_cast<CJob*>(data));
    if (!job->reported && job->done)
        job->done(job->error.empty(), job->error);
    g_object_unref(operation);
}

// A print operation on the view's document, reporting to `done` once.
WebKitPrintOperation* NewOperation(wxWindow* view, const CPrintPageSetup& page, PrintDone done, CJob*& job)
{
    auto* webView = dynamic_cast<wxWebView*>(view);
    // Not a web view, or no native widget: `done` hears at once, no job is made and the caller
    // just returns.
    if (!webView || !webView->GetNativeBackend()) {
        if (done)
            done(false, "no document to print");
        return nullptr;
    }
    WebKitPrintOperation* operation =
        webkit_print_operation_new(WEBKIT_WEB_VIEW(webView->GetNativeBackend()));
    if (GtkPageSetup* setup = PageSetupFor(page)) {
        webkit_print_operation_set_page_setup(operation, setup);
        g_object_unref(setup);
    }
    // Also handed back through `job`, so that PrintWithDialog can free it when the dialog is
    // cancelled.
    job = new CJob{std::move(done), false, {}};
    g_signal_connect(operation, "failed", G_CALLBACK(OnFailed), job);
    g_signal_connect(operation, "finished", G_CALLBACK(OnFinished), job);
    return operation;
}

} // namespace

CHtmlPrinter::CHtmlPrinter() : m_choices(std::make_unique<CChoices>()) {}

CHtmlPrinter::~CHtmlPrinter() = default;

void CHtmlPrinter::PrintWithDialog(wxWindow* view, wxWindow* parent, const CPrintPageSetup& page, PrintDone done)
{
    CJob* job = nullptr;
    WebKitPrintOperation* operation = NewOperation(view, page, std::move(done), job);
    if (!operation)
        return;
    if (m_choices->settings)
        webkit_print_operation_set_print_settings(operation, m_choices->settings);
    GtkWindow* owner = nullptr;
    // The dialog is parented to the GTK top-level of `parent` when there is one, else it has no
    // owner.
    if (parent && parent->GetHandle())
        if (GtkWidget* top = gtk_widget_get_toplevel(parent->GetHandle()); top && GTK_IS_WINDOW(top))
            owner = GTK_WINDOW(top);
    const WebKitPrintOperationResponse response = webkit_print_operation_run_dialog(operation, owner);
    if (response == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
        if (GtkPrintSettings* chosen = webkit_print_operation_get_print_settings(operation)) {
            if (m_choices->settings)
                g_object_unref(m_choices->settings);
            // A copy, because `chosen` belongs to the operation, which goes away after "finished".
            m_choices->settings = gtk_print_settings_copy(chosen);
        }
        return; // "finished" follows when the job has gone
    }
    // Cancelled: no job runs, so "finished" never comes.
    std::unique_ptr<CJob> owned(job);
    // Disconnected before the unref, so no handler can run later with the job that `owned`
    // deletes; the empty reason marks a cancel.
    g_signal_handlers_disconnect_by_data(operation, job);
    g_object_unref(operation);
    if (owned->done)
        owned->done(false, {});
}

void CHtmlPrinter::PrintToPdf(wxWindow* view, const std::string& pdfPath, const CPrintPageSetup& page,
                              PrintDone done)
{
    CJob* job = nullptr;
    WebKitPrintOperation* operation = NewOperation(view, page, std::move(done), job);
    if (!operation)
        return;
    // Settings for GTK's file printer writing PDF to `pdfPath` as a file URI; the local reference
    // is dropped once the operation has them.
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    // g_filename_to_uri makes a URI only from an absolute path.
    gchar* uri = g_filename_to_uri(pdfPath.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    webkit_print_operation_set_print_settings(operation, settings);
    g_object_unref(settings);
    // No dialog; the outcome reaches `done` through "failed" and "finished", as on the dialog
    // path.
    webkit_print_operation_print(operation);
}
