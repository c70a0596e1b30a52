#pragma once

class CAppCommands;
class CAppContext;
class CNoteTitle;

// Gives the window its reminders: the check on the note list's tick, the
// notifications of a reminder that fires and the tray's blinking.
void RegisterReminderCommands(CAppCommands& commands, CAppContext& ctx);
// The user came to look: the notes of the reminders that fired meanwhile are
// listed under "Search" and the tray stops blinking. False when none waited.
bool ShowPendingReminders(CAppContext& ctx);
// The title bar's reminder button: the "Schedule Event" dialog for its note,
// then the bar, the list and the calendar brought up to date.
void ScheduleReminder(CAppContext& ctx, CNoteTitle& titleBar);
