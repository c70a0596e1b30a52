#include "ui/app/ReminderCommands.h"

#include <wx/frame.h>
#include <wx/window.h>
#include <wx/weakref.h>

#include "ui/base/AppContext.h"
#include "ui/base/AppCommands.h"
#include "ui/base/CommandIds.h"
#include "ui/dialogs/DlgAlarm.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/NoteTab.h"
#include "ui/reminders/ReminderWindow.h"
#include "ui/views/NoteTitle.h"
#include "ui/views/ODrawLBox.h"

namespace {

// The title bar's reminder button: the "Schedule Event" dialog for its note,
// then the bar, the list and the calendar brought up to date.
void ScheduleReminder(CAppContext& ctx, CNoteTitle& titleBar)
{
    const CNoteRecord* note = titleBar.Record();
    if (!note)
        return;
    const uint8_t wasActive = note->m_alarmActive;
    // The dialog runs the event loop: a popup's click may refill the list meanwhile.
    wxWeakRef<CNoteTitle> bar(&titleBar);
    {
        CDlgAlarm dialog(ctx.mainFrame, ctx, *note);
        dialog.ShowModal();
    }
    if (bar && bar->Record() == note)
        bar->UpdateIndicators();
    if (ctx.reminders)
        ctx.reminders->RemindersChanged();
    // The bar may belong to another note after the reload: it is not used again.
    if (note->m_alarmActive != wasActive && ctx.noteTab)
        ctx.noteTab->ReloadKeepingNote();
    else if (ctx.sidebar)
        ctx.sidebar->Refresh();
}

} // namespace

void RegisterReminderCommands(CAppCommands& commands, CAppContext& ctx)
{
    commands.Register(ID_SCHEDULE_REMINDER, [&ctx] {
        if (ctx.menuTitleBar)
            ScheduleReminder(ctx, *ctx.menuTitleBar);
    });
    ctx.reminders = std::make_unique<CReminderWindow>(ctx);
    if (ctx.noteList) {
        CReminderWindow* reminders = ctx.reminders.get();
        ctx.noteList->AddTickHandler([reminders](int counter) { return reminders->OnTick(counter); });
    }
    ctx.reminders->RemindersChanged();
}

bool ShowPendingReminders(CAppContext& ctx)
{
    return ctx.reminders && ctx.reminders->ShowPendingReminders();
}

