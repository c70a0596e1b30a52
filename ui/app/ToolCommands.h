#pragma once

class CAppCommands;
class CAppContext;

// The note tools' commands: mail, desktop, print, tip of the day and help.
void RegisterToolCommands(CAppCommands& commands, CAppContext& ctx);
