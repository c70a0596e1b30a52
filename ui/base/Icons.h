#pragma once
#include <wx/bmpbndl.h>

// The program's own artwork, drawn as small SVG images.
enum class Icon {
    App, AppPendingA, AppPendingB,
    Delete, Mail, Unlocked, Locked, Shown, Collapsed,
    AlarmNone, AlarmActive, AlarmOff, ExternalEdit, Tabs, Desktop,
    Priority1, Priority2, Priority3, Priority4, Priority5,
    NewNote, Print, PrintPreview, PageSetup, Options, Exit, Help, Find,
    Undo, Redo, Cut, Copy, Paste,
    Bold, Italic, Underline, BulletList, NumberedList, Indent, Outdent,
    AlignLeft, AlignCenter, AlignRight, Hyperlink, HorizontalLine, Table, Picture, FontColor,
    BackgroundColor,
};

// The icon at `size` pixels (16 unless told), sharp at any scale.
wxBitmapBundle IconBundle(Icon icon, int size = 16);
// The icon for priority 1 (Critical) to 5 (Lowest); Medium for other values.
Icon PriorityIcon(int priority);
