// Backup, restore, recovery and bin commands; the backup subsystem fills these in.
#include "cli/CliContext.h"

void RegisterBackupCommands(CLI::App&, CliContext&) {}
