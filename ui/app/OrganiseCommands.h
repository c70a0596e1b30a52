#pragma once

class CAppCommands;
class CAppContext;

// Options, tabs, tags, backup, restore, recovery and the bin: the commands
// that open their dialogs.
void RegisterOrganiseCommands(CAppCommands& commands, CAppContext& ctx);
