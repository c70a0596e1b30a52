#include "platform/wx/ReadyWatch.h"

#include <glib-unix.h>
#include <glib.h>

// wxWidgets runs GLib's main loop under GTK: a descriptor source there is
// called back from wx's event loop, nested loops (modal dialogs) included.

CReadyWatch::~CReadyWatch()
{
    Stop();
}

void CReadyWatch::Watch(int fd, std::function<void()> ready)
{
    Stop();
    if (fd < 0)
        return;
    m_fd = fd;
    m_ready = std::move(ready);
    m_source = g_unix_fd_add(
        fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR | G_IO_NVAL),
        [](gint, GIOCondition, gpointer data) -> gboolean {
            auto* self = static_cast<CReadyWatch*>(data);
            // Once: the descriptor stays readable until it is read.
            self->m_source = 0;
            self->m_fd = -1;
            std::function<void()> ready = std::move(self->m_ready);
            self->m_ready = nullptr;
            if (ready)
                ready();
            return G_SOURCE_REMOVE;
        },
        this);
}

void CReadyWatch::Stop()
{
    if (m_source != 0)
        g_source_remove(m_source);
    m_source = 0;
    m_fd = -1;
    m_ready = nullptr;
}
