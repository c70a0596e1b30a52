/*
 * Builds the program's menus with wxWidgets: the main menu bar, the notification-area menu, the
 * tab strip's right-click menu, the priority menu, and an accelerator table for keys that no menu
 * label declares. Every item passes through one of two Add helpers, which attach the status-bar
 * prompt that CommandPrompt finds in a fixed id-to-text table, and an icon when one is given.
 * Labels use "&" for the mnemonic and a tab followed by a key name for the item's own accelerator,
 * which wxWidgets reads from the text. Each builder allocates its menus with new and returns them,
 * so the caller owns the result.
 */
#include "ui/base/MainMenu.h"

#include <wx/menu.h>

#include "ui/base/CommandIds.h"
#include "ui/base/Icons.h"

namespace {

// One row of the prompt table: a command id and the UTF-8 text shown in the status bar while its
// menu item is highlighted.
struct CPrompt {
    int id;
    const char* text;
};

// Searched in order by CommandPrompt, so if an id were listed twice only its first row would
// count. The table also holds ids that have no menu item here, such as ID_FILE_NEW, which is
// reached only through BuildAccelerators.
constexpr CPrompt kPrompts[] = {
    {ID_FORMAT_BOLD, "Bold selection"},
    {ID_FORMAT_ITALIC, "Italicize selection"},
    {ID_FORMAT_UNDERLINE, "Underline selection"},
    {ID_BULLET_LIST, "Create bullet list"},
    {ID_NUMBERED_LIST, "Create numbered list"},
    {ID_INDENT, "Right indent paragraph"},
    {ID_OUTDENT, "Left indent paragraph"},
    {ID_NEW, "Create new note"},
    {ID_ALIGN_LEFT, "Left justify selection"},
    {ID_ALIGN_CENTER, "Center align selection"},
    {ID_ALIGN_RIGHT, "Right justify selection"},
    {ID_INSERT_HYPERLINK, "Insert hyperlink"},
    {ID_INSERT_DATE_TIME, "Insert current date and time"},
    {ID_SELECT_ALL, "Select all text in note"},
    {ID_INSERT_LINE, "Insert horizontal divider line"},
    {ID_FONT_COLOR, "Set font color"},
    {ID_TABS, "Add, remove, or position tabs"},
    {ID_TAG_CONFIGURATION, "Add, remove tags"},
    {ID_CLEAR_FORMAT, "Clear HTML formatting"},
    {ID_BACKUP, "Save notes to backup file"},
    {ID_PURGE, "Permanently remove notes"},
    {ID_OPTIONS, "Change global options"},
    {ID_INSERT_PICTURE, "Insert picture link"},
    {ID_INSERT_TABLE, "Insert table"},
    {ID_UNDELETE, "Restore deleted note"},
    {ID_MAIL_CURRENT, "Sent note via Email"},
    {ID_RESTORE, "Restore notes from backup"},
    {ID_RECOVER_DATABASE, "Rebuild the note database from the note files"},
    {ID_INSERT_ATTACHMENT, "Copy file and create link"},
    {ID_INSERT_LINK, "Create link"},
    {ID_TIP_OF_THE_DAY, "Display Tip of the Day"},
    {ID_FAQ, "Frequently Asked Questions"},
    {ID_FILE_NEW, "Create Note"},
    {ID_FILE_OPEN, "Delete Note"},
    {ID_FIND, "Find the specified text within a note"},
    {ID_PASTE_PLAIN, "Paste Clipboard contents as plain text"},
    {ID_PAGE_SETUP, "Change the printing options"},
    {ID_PRINT, "Print the active document"},
    {ID_PRINT_PREVIEW, "Display full pages"},
    {ID_COPY, "Copy the selection and put it on the Clipboard"},
    {ID_CUT, "Cut the selection and put it on the Clipboard"},
    {ID_PASTE, "Insert Clipboard contents"},
    {ID_UNDO, "Undo the last action"},
    {ID_REDO, "Redo the previously undone action"},
    {ID_ABOUT, "Display program information, version number and copyright"},
    {ID_EXIT, "Quit the application"},
    {ID_HELP_TOPICS, "List Help topics"},
    {ID_KEYBOARD_SHORTCUTS, "Keyboard shortcuts"},
};

// Creates the wxMenuItem itself so its bitmap can be set before Append; once appended, the menu
// owns the item. IconBundle is called without a size, so the icon is drawn at 16 pixels.
void Add(wxMenu* menu, int id, const char* text, Icon icon)
{
    wxMenuItem* item = new wxMenuItem(menu, id, wxString::FromUTF8(text), CommandPrompt(id));
    item->SetBitmap(IconBundle(icon));
    menu->Append(item);
}

// Item without an icon. If the id has no row in kPrompts, the help string is empty and no prompt
// shows.
void Add(wxMenu* menu, int id, const char* text)
{
    menu->Append(id, wxString::FromUTF8(text), CommandPrompt(id));
}

} // namespace

// A linear scan that returns the first matching row. When nothing matches it returns a string
// literal instead of null, so callers need no null check and the pointer stays valid for the life
// of the program.
const char* CommandPrompt(int id)
{
    for (const CPrompt& p : kPrompts)
        if (p.id == id)
            return p.text;
    return "";
}

// Builds six top-level menus and one submenu and hands them to a new bar. Once appended, the bar
// owns each menu, and the caller owns the bar.
wxMenuBar* BuildMainMenu()
{
    auto* file = new wxMenu;
    // The character after "&" becomes the mnemonic: N for New.
    Add(file, ID_NEW, "&New", Icon::NewNote);
    Add(file, ID_TABS, "&Tabs", Icon::Tabs);
    file->AppendSeparator();
    // The text after the tab, Ctrl+P, is registered as this item's accelerator, which is why
    // Ctrl+P has no row in BuildAccelerators.
    Add(file, ID_PRINT, "&Print...\tCtrl+P", Icon::Print);
    Add(file, ID_PRINT_PREVIEW, "Print Pre&view", Icon::PrintPreview);
    Add(file, ID_PAGE_SETUP, "Page &Setup...", Icon::PageSetup);
    file->AppendSeparator();
    Add(file, ID_OPTIONS, "&Options", Icon::Options);
    file->AppendSeparator();
    Add(file, ID_UNDELETE, "&Undelete");
    // A doubled ampersand shows as one literal "&" and is not taken as a mnemonic.
    Add(file, ID_PURGE, "Purge &Deleted Notes && Files");
    file->AppendSeparator();
    Add(file, ID_RESTORE, "&Restore Notes");
    Add(file, ID_BACKUP, "&Backup Notes");
    file->AppendSeparator();
    Add(file, ID_EXIT, "E&xit\tCtrl+Q", Icon::Exit);

    auto* edit = new wxMenu;
    Add(edit, ID_UNDO, "&Undo\tCtrl+Z", Icon::Undo);
    Add(edit, ID_REDO, "&Redo\tCtrl+Y", Icon::Redo);
    edit->AppendSeparator();
    Add(edit, ID_CUT, "Cu&t\tCtrl+X", Icon::Cut);
    Add(edit, ID_COPY, "&Copy\tCtrl+C", Icon::Copy);
    Add(edit, ID_PASTE, "&Paste\tCtrl+V", Icon::Paste);
    Add(edit, ID_PASTE_PLAIN, "P&aste as Plain Text");
    edit->AppendSeparator();
    Add(edit, ID_CLEAR_FORMAT, "Cl&ear Format");
    edit->AppendSeparator();
    Add(edit, ID_SELECT_ALL, "Select All\tCtrl+A");
    edit->AppendSeparator();
    Add(edit, ID_FIND, "&Find\tCtrl+F", Icon::Find);

    auto* format = new wxMenu;
    Add(format, ID_FORMAT_BOLD, "&Bold\tCtrl+B", Icon::Bold);
    Add(format, ID_FORMAT_ITALIC, "&Italic\tCtrl+I", Icon::Italic);
    Add(format, ID_FORMAT_UNDERLINE, "&Underline\tCtrl+U", Icon::Underline);
    format->AppendSeparator();
    Add(format, ID_FONT_COLOR, "Font Color", Icon::FontColor);
    Add(format, ID_BACKGROUND_COLOR, "Background Color");
    format->AppendSeparator();
    Add(format, ID_ALIGN_LEFT, "Left Justify", Icon::AlignLeft);
    Add(format, ID_ALIGN_CENTER, "Center", Icon::AlignCenter);
    Add(format, ID_ALIGN_RIGHT, "Right Justify", Icon::AlignRight);
    format->AppendSeparator();
    Add(format, ID_INDENT, "Increase Indent", Icon::Indent);
    Add(format, ID_OUTDENT, "Decrease Indent", Icon::Outdent);
    format->AppendSeparator();
    Add(format, ID_BULLET_LIST, "Bullet List", Icon::BulletList);
    Add(format, ID_NUMBERED_LIST, "Numbered List", Icon::NumberedList);

    auto* insert = new wxMenu;
    Add(insert, ID_INSERT_HYPERLINK, "&Hyperlink", Icon::Hyperlink);
    // Submenu for the two file-related inserts. After AppendSubMenu the insert menu owns it.
    auto* files = new wxMenu;
    Add(files, ID_INSERT_ATTACHMENT, "Attachment");
    Add(files, ID_INSERT_LINK, "Link");
    insert->AppendSubMenu(files, "&File");
    Add(insert, ID_INSERT_LINE, "Horizontal &Line", Icon::HorizontalLine);
    Add(insert, ID_INSERT_TABLE, "&Table", Icon::Table);
    Add(insert, ID_INSERT_PICTURE, "&Picture", Icon::Picture);
    Add(insert, ID_INSERT_DATE_TIME, "&Date && Time");

    // Commands that have no place in the other menus.
    auto* tools = new wxMenu;
    Add(tools, ID_TAG_CONFIGURATION, "Ta&g Configuration...");
    Add(tools, ID_RECOVER_DATABASE, "&Recover Note Database...");

    auto* help = new wxMenu;
    Add(help, ID_HELP_TOPICS, "&Help Topics", Icon::Help);
    Add(help, ID_FAQ, "FAQ");
    Add(help, ID_KEYBOARD_SHORTCUTS, "&Keyboard Shortcuts");
    help->AppendSeparator();
    Add(help, ID_TIP_OF_THE_DAY, "&Tip of the Day");
    help->AppendSeparator();
    Add(help, ID_ABOUT, "&About Quillnote...", Icon::App);

    // The order of the Append calls sets the left-to-right order of the menus on the bar.
    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(edit, "&Edit");
    bar->Append(format, "&Format");
    bar->Append(insert, "Insert");
    bar->Append(tools, "&Tools");
    bar->Append(help, "&Help");
    return bar;
}

// Uses the _TRAY ids instead of the main menu's ID_ABOUT and ID_EXIT. Neither _TRAY id is listed
// in kPrompts.
wxMenu* BuildTrayMenu()
{
    auto* menu = new wxMenu;
    Add(menu, ID_ABOUT_TRAY, "&About", Icon::App);
    menu->AppendSeparator();
    Add(menu, ID_EXIT_TRAY, "&Exit", Icon::Exit);
    return menu;
}

// Uses its own _TAB_MENU ids, which kPrompts does not list, so these items show no prompt.
wxMenu* BuildTabStripMenu()
{
    auto* menu = new wxMenu;
    Add(menu, ID_NEW_NOTE_TAB_MENU, "&New Note", Icon::NewNote);
    menu->AppendSeparator();
    Add(menu, ID_TABS_TAB_MENU, "&Tab (Add, Remove, Modify)", Icon::Tabs);
    menu->AppendSeparator();
    Add(menu, ID_OPTIONS_TAB_MENU, "&Options", Icon::Options);
    return menu;
}

// Relies on the five priority ids being consecutive, starting at ID_PRIORITY_CRITICAL.
wxMenu* BuildPriorityMenu()
{
    static constexpr const char* kNames[] = {"Critical", "High", "Medium", "Low", "Lowest"};
    auto* menu = new wxMenu;
    // Item i gets id ID_PRIORITY_CRITICAL + i and the icon for priority i + 1. For example, i = 2
    // gives "Medium" with ID_PRIORITY_CRITICAL + 2 and PriorityIcon(3). The bound of 5 matches the
    // length of kNames.
    for (int i = 0; i < 5; ++i)
        Add(menu, ID_PRIORITY_CRITICAL + i, kNames[i], PriorityIcon(i + 1));
    return menu;
}

// Alternate keys for undo, redo, cut, copy and paste (Alt+Backspace, Ctrl+Shift+Z, Shift+Del,
// Ctrl+Ins, Shift+Ins), F6 and Shift+F6 for pane switching, F1 for help, and Ctrl+N, Ctrl+O,
// Ctrl+S, none of which appears in a menu label.
wxAcceleratorTable BuildAccelerators()
{
    // Keys with a menu item of their own get it from the item's text.
    wxAcceleratorEntry entries[] = {
        {wxACCEL_CTRL, 'N', ID_FILE_NEW},
        {wxACCEL_CTRL, 'O', ID_FILE_OPEN},
        {wxACCEL_CTRL, 'S', ID_FILE_SAVE},
        {wxACCEL_ALT, WXK_BACK, ID_UNDO},
        {wxACCEL_CTRL | wxACCEL_SHIFT, 'Z', ID_REDO},
        {wxACCEL_SHIFT, WXK_DELETE, ID_CUT},
        {wxACCEL_CTRL, WXK_INSERT, ID_COPY},
        {wxACCEL_SHIFT, WXK_INSERT, ID_PASTE},
        {wxACCEL_NORMAL, WXK_F6, ID_NEXT_PANE},
        {wxACCEL_SHIFT, WXK_F6, ID_PREV_PANE},
        {wxACCEL_SHIFT, WXK_F1, ID_CONTEXT_HELP},
        {wxACCEL_NORMAL, WXK_F1, ID_HELP},
    };
    // std::size counts the array's entries, and the cast matches the constructor's int parameter.
    return wxAcceleratorTable(static_cast<int>(std::size(entries)), entries);
}
