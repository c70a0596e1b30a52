#include "app/ReminderCommands.h"

#include <wx/window.h>
#include <wx/weakref.h>

#include "app/AppContext.h"
#include "app/MainFrame.h"
#include "dialogs/DlgAlarm.h"
#include "notes/HTMLListBox.h"
#include "notes/NoteTab.h"
#include "reminders/ReminderWindow.h"
#include "tools/NoteTitle.h"
#include "tools/ODrawLBox.h"

void RegisterReminderCommands(CAppCommands&, CAppContext& ctx)
{
    ctx.reminders = std::make_unique<CReminderWindow>(ctx);
    if (ctx.noteList) {
        CReminderWindow* reminders = ctx.reminders.get();
        ctx.noteList->AddTickHandler([reminders](int counter) { reminders->OnTick(counter); });
    }
    ctx.reminders->RemindersChanged();
}

bool ShowPendingReminders(CAppContext& ctx)
{
    return ctx.reminders && ctx.reminders->ShowPendingReminders();
}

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
