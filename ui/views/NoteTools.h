#pragma once

class CAppContext;
class CAppCommands;
class CNotePane;
class CNoteTitle;
class wxMenu;

// The title bar's mail and desktop actions, and the commands that reach
// them from the menus.

// The mail button (and the Mail command on the selected bar): a note never
// loaded is loaded first and mailed once it is; without a mail program the
// user is told "Unable to access MAPI"; the "Ask" format offers the format
// menu below the button; any other format is sent at once.
void OnMailNote(CAppContext& ctx, CNoteTitle& bar);
// Hands the bar's note to the mail program in `format` (see MailFormat).
void SendNote(CAppContext& ctx, CNoteTitle& bar, int format);
// The loaded hook: a note loaded for mailing is mailed now.
void MailAfterLoad(CAppContext& ctx, CNotePane& pane);

// The desktop button: its menu below the button.
void OnDesktopButton(CAppContext& ctx, CNoteTitle& bar);
void CreateDesktopLink(CAppContext& ctx, CNoteTitle& bar);
void CopyToDesktop(CAppContext& ctx, CNoteTitle& bar);
// This desktop shows no pages on itself: the user is told so.
void CreateDesktopView(CAppContext& ctx, CNoteTitle& bar);
// Removes what the note has on the desktop; enabled only while it has some.
void RemoveDesktopView(CAppContext& ctx, CNoteTitle& bar);
bool HasDesktopView(CAppContext& ctx, CNoteTitle& bar);

wxMenu* BuildDesktopMenu();
wxMenu* BuildMailMenu();
