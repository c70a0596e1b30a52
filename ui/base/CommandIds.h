#pragma once

// The identifier a command carries in wxWidgets, from its resource number.
// Menu items must stay below 32768: the 327xx-328xx numbers lose 30000 and
// the 576xx ones lose 50000, so every command keeps a number of its own.
constexpr int CommandFromResource(int resource)
{
    return resource >= 57000 ? resource - 50000 : resource >= 32000 ? resource - 30000 : resource;
}

// Command identifiers of the menus, accelerators, tray and title bars,
// named after their resource numbers.
enum CommandId : int {
    ID_FORMAT_BOLD = CommandFromResource(1011),
    ID_ABOUT_TRAY = CommandFromResource(32775),
    ID_EXIT_TRAY = CommandFromResource(32776),
    ID_FORMAT_ITALIC = CommandFromResource(32791),
    ID_FORMAT_UNDERLINE = CommandFromResource(32792),
    ID_BULLET_LIST = CommandFromResource(32793),
    ID_NUMBERED_LIST = CommandFromResource(32794),
    ID_INDENT = CommandFromResource(32797),
    ID_OUTDENT = CommandFromResource(32798),
    ID_NEW = CommandFromResource(32799),
    ID_ALIGN_LEFT = CommandFromResource(32800),
    ID_ALIGN_CENTER = CommandFromResource(32801),
    ID_ALIGN_RIGHT = CommandFromResource(32802),
    ID_INSERT_HYPERLINK = CommandFromResource(32804),
    ID_INSERT_DATE_TIME = CommandFromResource(32806),
    ID_SELECT_ALL = CommandFromResource(32807),
    ID_INSERT_LINE = CommandFromResource(32809),
    ID_FONT_COLOR = CommandFromResource(32810),
    ID_TABS = CommandFromResource(32811),
    ID_TAG_CONFIGURATION = CommandFromResource(32812),
    ID_CLEAR_FORMAT = CommandFromResource(32816),
    ID_BACKUP = CommandFromResource(32817),
    ID_RECOVER_DATABASE = CommandFromResource(32818),
    ID_NEW_NOTE_TAB_MENU = CommandFromResource(32819),
    ID_TABS_TAB_MENU = CommandFromResource(32820),
    ID_OPTIONS_TAB_MENU = CommandFromResource(32821),
    ID_PURGE = CommandFromResource(32822),
    ID_PRIORITY_CRITICAL = CommandFromResource(32824),
    ID_PRIORITY_LOWEST = CommandFromResource(32828),
    ID_OPTIONS = CommandFromResource(32831),
    ID_INSERT_PICTURE = CommandFromResource(32833),
    ID_INSERT_TABLE = CommandFromResource(32835),
    ID_UNDELETE = CommandFromResource(32837),
    ID_MAIL_CURRENT = CommandFromResource(32838),
    ID_RESTORE = CommandFromResource(32839),
    ID_DESKTOP_LINK = CommandFromResource(32843),
    ID_DESKTOP_COPY = CommandFromResource(32844),
    ID_DESKTOP_VIEW_CREATE = CommandFromResource(32845),
    ID_DESKTOP_VIEW_REMOVE = CommandFromResource(32846),
    ID_MAIL_PLAIN = CommandFromResource(32852),
    ID_MAIL_HTML = CommandFromResource(32853),
    ID_MAIL_ATTACHMENT = CommandFromResource(32854),
    ID_INSERT_ATTACHMENT = CommandFromResource(32856),
    ID_INSERT_LINK = CommandFromResource(32857),
    ID_TIP_OF_THE_DAY = CommandFromResource(32858),
    ID_BACKGROUND_COLOR = CommandFromResource(32859),
    ID_KEYBOARD_SHORTCUTS = CommandFromResource(32862),
    ID_FAQ = CommandFromResource(32863),
    // The note's context menu.
    ID_NOTE_MENU_PASTE = CommandFromResource(32780),
    ID_NOTE_MENU_COPY = CommandFromResource(32782),
    ID_NOTE_MENU_CUT = CommandFromResource(32783),
    ID_NOTE_MENU_COPY_ALL = CommandFromResource(32785),
    ID_NOTE_MENU_PASTE_PLAIN = CommandFromResource(32836),
    ID_FILE_NEW = CommandFromResource(57600),
    ID_FILE_OPEN = CommandFromResource(57601),
    ID_FILE_SAVE = CommandFromResource(57603),
    ID_PAGE_SETUP = CommandFromResource(57606),
    ID_PRINT = CommandFromResource(57607),
    ID_PRINT_PREVIEW = CommandFromResource(57609),
    ID_COPY = CommandFromResource(57634),
    ID_CUT = CommandFromResource(57635),
    ID_FIND = CommandFromResource(57636),
    ID_PASTE = CommandFromResource(57637),
    ID_PASTE_PLAIN = CommandFromResource(57639),
    ID_UNDO = CommandFromResource(57643),
    ID_REDO = CommandFromResource(57644),
    ID_ABOUT = CommandFromResource(57664),
    ID_EXIT = CommandFromResource(57665),
    ID_HELP_TOPICS = CommandFromResource(57667),
    ID_CONTEXT_HELP = CommandFromResource(57669),
    ID_HELP = CommandFromResource(57670),
    ID_NEXT_PANE = CommandFromResource(57680),
    ID_PREV_PANE = CommandFromResource(57681),
    // The window's own commands, with no resource number: a title bar's
    // reminder and tabs buttons (for the bar in the context's
    // menuTitleBar), the window shown again from the notification area, and
    // the keyboard focus given to the note's editor.
    ID_SCHEDULE_REMINDER = 7900,
    ID_ASSIGN_TABS = 7901,
    ID_SHOW_WINDOW = 7902,
    ID_FOCUS_NOTE = 7903,
};

// The first and last identifiers the command router looks after.
inline constexpr int kFirstCommandId = 1000;
inline constexpr int kLastCommandId = 7999;
