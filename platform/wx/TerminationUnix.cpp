#include "platform/wx/Termination.h"

#include <csignal>
#include <gtk/gtk.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

namespace {

// What a request to stop does, and whether one came already.
struct CTermination {
    std::function<void()> close;
    bool closing = false;
};

CTermination& Termination()
{
    static CTermination termination; // process-wide: a signal's handler is told nothing but the signal
    return termination;
}

// Runs from the event loop (wx only notes the signal in the handler itself).
void OnTerminate(int signal)
{
    CTermination& termination = Termination();
    if (termination.closing) {
        // Asked again while closing: the user means it.
        std::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    termination.closing = true;
    if (termination.close)
        termination.close();
}

} // namespace

void InstallTerminationHandler(std::function<void()> close)
{
    Termination().close = std::move(close);
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        wxTheApp->SetSignalHandler(signal, OnTerminate);
}

void EndModalDialogs()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = wxDynamicCast(window, wxDialog); dialog && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    // Message boxes are the toolkit's own dialogs, unknown to wx's list.
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        GtkWindow* window = GTK_WINDOW(item->data);
        if (GTK_IS_DIALOG(window) && gtk_widget_get_visible(GTK_WIDGET(window)) && gtk_window_get_modal(window))
            gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CANCEL);
    }
    g_list_free(toplevels);
}
