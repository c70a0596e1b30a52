#include "platform/wx/Termination.h"

#include <csignal>
#include <gtk/gtk.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

namespace {

std::function<void()>& CloseAction()
{
    static std::function<void()> action;
    return action;
}

// Runs from the event loop (wx only notes the signal in the handler itself).
void OnTerminate(int signal)
{
    static bool closing = false;
    if (closing) {
        // Asked again while closing: the user means it.
        std::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    closing = true;
    if (CloseAction())
        CloseAction()();
}

} // namespace

void InstallTerminationHandler(std::function<void()> close)
{
    CloseAction() = std::move(close);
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
