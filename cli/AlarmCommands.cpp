// Reminder commands; the reminders subsystem fills these in.
#include "cli/CliContext.h"

void InstallReminders(CliContext& ctx)
{
    ctx.alarms = std::make_unique<CNoAlarms>();
}

void RegisterAlarmCommands(CLI::App&, CliContext&) {}
