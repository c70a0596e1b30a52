#pragma once

class CAppCommands;
class CAppContext;

// Gives the window its reminders: the check on the note list's tick, the
// notifications of a reminder that fires and the tray's blinking, and the
// title bars' reminder button.
void RegisterReminderCommands(CAppCommands& commands, CAppContext& ctx);
// The user came to look: the notes of the reminders that fired meanwhile are
// listed under "Search" and the tray stops blinking. False when none waited.
bool ShowPendingReminders(CAppContext& ctx);
