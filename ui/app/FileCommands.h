#pragma once

class CAppCommands;
class CAppContext;
class CMainFrame;

// New note, Save, Exit, About, the window shown again from the notification
// area, and the priorities of a title bar's menu.
void RegisterFileCommands(CAppCommands& commands, CAppContext& ctx, CMainFrame& frame);
