#pragma once

class CAppCommands;
class CAppContext;

// The Edit and Format commands: each acts on the current note's editor and
// gives the keyboard focus back to it.
void RegisterEditCommands(CAppCommands& commands, CAppContext& ctx);
