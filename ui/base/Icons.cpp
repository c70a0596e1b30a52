// Icon artwork made for this program: simple shapes on a 16 x 16 grid.
#include "ui/base/Icons.h"

#include <string>

namespace {

// Opens every icon. The 16-unit viewBox matches the grid the bodies below are drawn on, so the
// same drawing scales to any pixel size. This header uses double quotes and the bodies use single
// ones, so both fit in C++ literals without escapes.
const char* const kHead = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)";

// Draws a rounded plate with the given fill and outline, then `bars` white bars of rising height
// that all end at y 12 and step 2 units to the right. With bars 3: heights 3, 5 and 7 at x 4, 6
// and 8, spanning y 9–12, 7–12 and 5–12. With bars 0 only the plate is drawn.
std::string PriorityFlag(const char* fill, const char* stroke, int bars)
{
    std::string s = "<rect x='2.5' y='1.5' width='11' height='13' rx='2.5' fill='" + std::string(fill) +
                    "' stroke='" + stroke + "'/>";
    for (int i = 0; i < bars; ++i) {
        int h = 3 + 2 * i;
        // y is 12 minus the height, so each bar's foot stays on the same line whatever its height.
        // The 1.6 width leaves a 0.4 gap before the next bar, which starts 2 units further on.
        s += "<rect x='" + std::to_string(4 + 2 * i) + "' y='" + std::to_string(12 - h) + "' width='1.6' height='" +
             std::to_string(h) + "' fill='#fff'/>";
    }
    return s;
}

// Returns the SVG elements for one icon, without the svg wrapper that IconBundle adds. Elements
// paint in order, so where they overlap each later one covers the earlier.
std::string Body(Icon icon)
{
    switch (icon) {
    case Icon::App:
    case Icon::AppPendingA:
    // The three application icons share the sheet, its lines and the shape on the right. The two
    // pending variants add a badge in the lower-right corner, drawn last so it lies on top; they
    // differ only in its fill.
    case Icon::AppPendingB: {
        std::string s = "<rect x='2' y='1.5' width='11' height='13' rx='1.5' fill='#fff6c8' stroke='#9a6a1c'/>"
                        "<path d='M4.5 5h6M4.5 7.5h6M4.5 10h4' stroke='#b98a3a' stroke-width='1'/>"
                        "<path d='M14.6 1.2c-2.8.6-5.4 3.4-6.6 7.6l1 .3c.6-1.5 1.3-2.6 2.2-3.5-.5 1.2-.8 2.2-.9 3.2 2.6-1.7 3.9-4.5 4.3-7.6z' fill='#2f6fb5'/>";
        if (icon == Icon::AppPendingA)
            s += "<circle cx='12' cy='12' r='3.5' fill='#e23b2e' stroke='#fff'/>";
        if (icon == Icon::AppPendingB)
            s += "<circle cx='12' cy='12' r='3.5' fill='#f5b700' stroke='#fff'/>";
        return s;
    }
    case Icon::Delete:
        return "<path d='M3.5 4.5h9l-.8 9.2a1 1 0 0 1-1 .8H5.3a1 1 0 0 1-1-.8z' fill='#f3d2cc' stroke='#b3382c'/>"
               "<path d='M2.5 4h11M6 2.5h4' stroke='#b3382c' stroke-width='1.4' stroke-linecap='round'/>"
               "<path d='M6.5 6.5v5.5M9.5 6.5v5.5' stroke='#b3382c'/>";
    case Icon::Mail:
        return "<rect x='1.5' y='3.5' width='13' height='9' rx='1' fill='#fff' stroke='#3d6ea5'/>"
               "<path d='M2 4l6 5 6-5' fill='none' stroke='#3d6ea5'/>";
    // Unlocked shifts the body left to x 1.5–11.5 and puts the open shackle's arc on the right,
    // from x 10.5 to 15.5, while Locked centres both body and shackle on x 8.
    case Icon::Unlocked:
        return "<path d='M10.5 7V4.8a2.5 2.5 0 0 1 5 0' fill='none' stroke='#5b6b7a' stroke-width='1.5'/>"
               "<rect x='1.5' y='7' width='10' height='7.5' rx='1.2' fill='#7cc46b' stroke='#3f7d33'/>"
               "<circle cx='6.5' cy='10.5' r='1.1' fill='#2d5a24'/>";
    case Icon::Locked:
        return "<path d='M5 7V5a3 3 0 0 1 6 0v2' fill='none' stroke='#5b6b7a' stroke-width='1.5'/>"
               "<rect x='3' y='7' width='10' height='7.5' rx='1.2' fill='#e8b54a' stroke='#9a6a1c'/>"
               "<circle cx='8' cy='10.5' r='1.1' fill='#6b4a10'/>";
    case Icon::Shown:
        return "<path d='M1 8s2.6-4.5 7-4.5S15 8 15 8s-2.6 4.5-7 4.5S1 8 1 8z' fill='#fff' stroke='#3d6ea5'/>"
               "<circle cx='8' cy='8' r='2.3' fill='#3d6ea5'/>";
    // Collapsed keeps only a lower curve across the same width as Shown's outline, with three
    // short strokes under it.
    case Icon::Collapsed:
        return "<path d='M1 8s2.6 3.5 7 3.5S15 8 15 8' fill='none' stroke='#3d6ea5' stroke-width='1.3'/>"
               "<path d='M4 10.5l-1 1.8M8 11.5v2M12 10.5l1 1.8' stroke='#3d6ea5'/>";
    case Icon::AlarmNone:
    case Icon::AlarmActive:
    // All three alarm icons share one bell outline, and only AlarmActive changes its fill and
    // stroke. AlarmNone and AlarmOff therefore look alike until AlarmOff's diagonal from (2,2) to
    // (14,14) is drawn over the bell.
    case Icon::AlarmOff: {
        const char* fill = icon == Icon::AlarmActive ? "#f5b700" : "#e4e4e4";
        const char* stroke = icon == Icon::AlarmActive ? "#8a6500" : "#7a7a7a";
        std::string s = std::string("<path d='M8 1.8c2.6 0 4.2 2 4.2 4.6v2.8l1.5 2.3H2.3l1.5-2.3V6.4C3.8 3.8 5.4 1.8 8 1.8z' fill='") +
                        fill + "' stroke='" + stroke + "'/><path d='M6.3 13a1.8 1.8 0 0 0 3.4 0' fill='none' stroke='" +
                        stroke + "'/>";
        if (icon == Icon::AlarmOff)
            s += "<path d='M2 2l12 12' stroke='#c0392b' stroke-width='1.6' stroke-linecap='round'/>";
        return s;
    }
    case Icon::ExternalEdit:
        return "<rect x='1.5' y='3.5' width='10' height='11' rx='1' fill='#fff' stroke='#5b6b7a'/>"
               "<path d='M6 11l1-3 6.5-6.5 2 2L9 10z' fill='#f0a640' stroke='#8a5a10' stroke-linejoin='round'/>";
    case Icon::Tabs:
        return "<path d='M1.5 5.5h4l1-2h3l1 2h4v8h-13z' fill='#a9c8ec' stroke='#3d6ea5' stroke-linejoin='round'/>"
               "<path d='M1.5 7.5h13' stroke='#3d6ea5'/>";
    case Icon::Desktop:
        return "<rect x='1.5' y='2.5' width='13' height='9' rx='1' fill='#cfe3f7' stroke='#3d5a7a'/>"
               "<path d='M6 14.5h4M8 11.5v3' stroke='#3d5a7a' stroke-width='1.3'/>";
    // Lower numbers carry more bars: Priority1 has four and Priority5 none, each with its own
    // plate fill and outline.
    case Icon::Priority1: return PriorityFlag("#d93025", "#8f1d15", 4);
    case Icon::Priority2: return PriorityFlag("#ef7d22", "#9b4d0f", 3);
    case Icon::Priority3: return PriorityFlag("#e7b416", "#8a6a00", 2);
    case Icon::Priority4: return PriorityFlag("#4f9d3a", "#2d6020", 1);
    case Icon::Priority5: return PriorityFlag("#8c96a0", "#59626b", 0);
    case Icon::NewNote:
        return "<path d='M3.5 1.5h6l3 3v10h-9z' fill='#fff6c8' stroke='#9a6a1c' stroke-linejoin='round'/>"
               "<path d='M9.5 1.5v3h3' fill='none' stroke='#9a6a1c'/>"
               "<path d='M8 7v5M5.5 9.5h5' stroke='#3f7d33' stroke-width='1.6'/>";
    case Icon::Print:
        return "<rect x='4.5' y='1.5' width='7' height='4' fill='#fff' stroke='#555'/>"
               "<rect x='1.5' y='5.5' width='13' height='6' rx='1' fill='#b9c2cb' stroke='#555'/>"
               "<rect x='4.5' y='9.5' width='7' height='5' fill='#fff' stroke='#555'/>";
    case Icon::PrintPreview:
        return "<path d='M2.5 1.5h7l2 2v5' fill='#fff' stroke='#555'/><path d='M2.5 1.5v12h5' fill='none' stroke='#555'/>"
               "<circle cx='10.5' cy='10.5' r='2.6' fill='#dfeefb' stroke='#3d6ea5' stroke-width='1.2'/>"
               "<path d='M12.4 12.4l2.3 2.3' stroke='#3d6ea5' stroke-width='1.6'/>";
    case Icon::PageSetup:
        return "<path d='M3.5 1.5h9v13h-9z' fill='#fff' stroke='#555'/>"
               "<path d='M5.5 4.5h5v4h-5z' fill='#cfe3f7' stroke='#3d6ea5'/><path d='M5.5 11h5' stroke='#555'/>";
    case Icon::Options:
        return "<path d='M8 1.5l1.2 1.6 2-.4.6 1.9 1.9.6-.4 2 1.6 1.2-1.6 1.2.4 2-1.9.6-.6 1.9-2-.4L8 14.5l-1.2-1.6-2 .4-.6-1.9-1.9-.6.4-2L1.5 8l1.6-1.2-.4-2 1.9-.6.6-1.9 2 .4z' fill='#b9c2cb' stroke='#4d5863' stroke-linejoin='round'/>"
               "<circle cx='8' cy='8' r='2.2' fill='#fff' stroke='#4d5863'/>";
    case Icon::Exit:
        return "<path d='M2.5 1.5h7v13h-7z' fill='#d9c2a2' stroke='#6b4a22'/>"
               "<path d='M9 8h6M12.5 5.5L15 8l-2.5 2.5' fill='none' stroke='#c0392b' stroke-width='1.5'/>";
    case Icon::Help:
        return "<circle cx='8' cy='8' r='6.5' fill='#3d6ea5'/>"
               "<path d='M6 6.2a2 2 0 1 1 2.6 1.9c-.5.2-.6.5-.6 1.2' fill='none' stroke='#fff' stroke-width='1.5'/>"
               "<circle cx='8' cy='11.8' r='.9' fill='#fff'/>";
    case Icon::Find:
        return "<circle cx='6.5' cy='6.5' r='4.2' fill='#dfeefb' stroke='#3d6ea5' stroke-width='1.5'/>"
               "<path d='M9.6 9.6l4.6 4.6' stroke='#3d6ea5' stroke-width='2' stroke-linecap='round'/>";
    case Icon::Undo:
        return "<path d='M5 4.5H10a3.5 3.5 0 0 1 0 7H5' fill='none' stroke='#3d6ea5' stroke-width='1.6'/>"
               "<path d='M6.5 1.5L3 4.5l3.5 3z' fill='#3d6ea5'/>";
    case Icon::Redo:
        return "<path d='M11 4.5H6a3.5 3.5 0 0 0 0 7h5' fill='none' stroke='#3d6ea5' stroke-width='1.6'/>"
               "<path d='M9.5 1.5L13 4.5l-3.5 3z' fill='#3d6ea5'/>";
    case Icon::Cut:
        return "<circle cx='4.5' cy='12' r='2' fill='none' stroke='#555' stroke-width='1.3'/>"
               "<circle cx='11.5' cy='12' r='2' fill='none' stroke='#555' stroke-width='1.3'/>"
               "<path d='M5.8 10.5L11 1.5M10.2 10.5L5 1.5' stroke='#555' stroke-width='1.3'/>";
    case Icon::Copy:
        return "<rect x='1.5' y='1.5' width='8' height='10' fill='#fff' stroke='#555'/>"
               "<rect x='6.5' y='4.5' width='8' height='10' fill='#fff' stroke='#555'/>";
    case Icon::Paste:
        return "<rect x='2.5' y='2.5' width='10' height='12' rx='1' fill='#d9c2a2' stroke='#6b4a22'/>"
               "<rect x='5.5' y='1.5' width='4' height='2.5' fill='#b9c2cb' stroke='#555'/>"
               "<rect x='6.5' y='6.5' width='8' height='8' fill='#fff' stroke='#555'/>";
    case Icon::Bold:
        return "<path d='M4.5 2.5h4.2a2.8 2.8 0 0 1 0 5.5H4.5zM4.5 8h5a3 3 0 0 1 0 6h-5z' fill='none' stroke='#222' stroke-width='2'/>";
    case Icon::Italic:
        return "<path d='M7 2.5h5M4 13.5h5M9.5 2.5l-3 11' stroke='#222' stroke-width='1.6'/>";
    case Icon::Underline:
        return "<path d='M4.5 2v5.5a3.5 3.5 0 0 0 7 0V2' fill='none' stroke='#222' stroke-width='1.6'/>"
               "<path d='M3 14.5h10' stroke='#222' stroke-width='1.4'/>";
    case Icon::BulletList:
        return "<circle cx='3' cy='4' r='1.3' fill='#3d6ea5'/><circle cx='3' cy='8' r='1.3' fill='#3d6ea5'/>"
               "<circle cx='3' cy='12' r='1.3' fill='#3d6ea5'/><path d='M6 4h8M6 8h8M6 12h8' stroke='#333' stroke-width='1.3'/>";
    case Icon::NumberedList:
        return "<path d='M2.5 2.5h1v3M2 9h2l-2 2.5h2M2 13h2' fill='none' stroke='#3d6ea5'/>"
               "<path d='M6 4h8M6 8h8M6 12h8' stroke='#333' stroke-width='1.3'/>";
    // Indent and Outdent share the four lines, with the middle two starting at x 7 to leave room.
    // They differ only in the triangle: its point is at x 5 for Indent and at x 2 for Outdent.
    case Icon::Indent:
        return "<path d='M2 3h12M7 6.5h7M7 10h7M2 13.5h12' stroke='#333' stroke-width='1.3'/><path d='M2 5.5l3 2.7-3 2.7z' fill='#3d6ea5'/>";
    case Icon::Outdent:
        return "<path d='M2 3h12M7 6.5h7M7 10h7M2 13.5h12' stroke='#333' stroke-width='1.3'/><path d='M5 5.5L2 8.2l3 2.7z' fill='#3d6ea5'/>";
    case Icon::AlignLeft:
        return "<path d='M2 3h12M2 6.5h8M2 10h12M2 13.5h8' stroke='#333' stroke-width='1.3'/>";
    case Icon::AlignCenter:
        return "<path d='M2 3h12M4 6.5h8M2 10h12M4 13.5h8' stroke='#333' stroke-width='1.3'/>";
    case Icon::AlignRight:
        return "<path d='M2 3h12M6 6.5h8M2 10h12M6 13.5h8' stroke='#333' stroke-width='1.3'/>";
    case Icon::Hyperlink:
        return "<path d='M6.5 9.5l3-3' stroke='#3d6ea5' stroke-width='1.5'/>"
               "<path d='M7 4.5l1.5-1.5a2.5 2.5 0 0 1 3.5 3.5L10.5 8M9 11.5L7.5 13A2.5 2.5 0 0 1 4 9.5L5.5 8' fill='none' stroke='#3d6ea5' stroke-width='1.5'/>";
    case Icon::HorizontalLine:
        return "<path d='M1.5 8h13' stroke='#333' stroke-width='2'/><path d='M3 4h10M3 12h10' stroke='#aaa'/>";
    case Icon::Table:
        return "<rect x='1.5' y='2.5' width='13' height='11' fill='#fff' stroke='#555'/>"
               "<path d='M1.5 6h13M1.5 9.7h13M6 2.5v11M10.3 2.5v11' stroke='#555'/>";
    case Icon::Picture:
        return "<rect x='1.5' y='2.5' width='13' height='11' rx='1' fill='#dfeefb' stroke='#3d6ea5'/>"
               "<path d='M2 12l4-4.5 3 3 2-2 3.5 3.5' fill='#7cc46b' stroke='#3f7d33'/><circle cx='11' cy='5.5' r='1.3' fill='#f5b700'/>";
    // FontColor and BackgroundColor each end with a filled bar along the bottom, y 12.5 to 15, in
    // a fixed colour of its own.
    case Icon::FontColor:
        return "<path d='M4 11.5L8 2l4 9.5M5.4 8.3h5.2' fill='none' stroke='#222' stroke-width='1.5'/>"
               "<rect x='2' y='12.5' width='12' height='2.5' fill='#d93025'/>";
    case Icon::BackgroundColor:
        return "<path d='M3 8.5l5-5 4 4-5 5z' fill='#fff' stroke='#222'/>"
               "<path d='M12.5 9s1.5 1.8 1.5 2.7a1.5 1.5 0 0 1-3 0c0-.9 1.5-2.7 1.5-2.7z' fill='#3d6ea5'/>"
               "<rect x='2' y='12.5' width='12' height='2.5' fill='#f5d000'/>";
    }
    // Reached only for a value the switch does not name; the empty body yields a blank 16 x 16
    // image.
    return {};
}

} // namespace

// Wraps the body in the header and closing tag and hands the document to wxWidgets as a vector
// bundle whose default size is `size` by `size` pixels. Other sizes are drawn from the same SVG.
wxBitmapBundle IconBundle(Icon icon, int size)
{
    std::string svg = kHead + Body(icon) + "</svg>";
    return wxBitmapBundle::FromSVG(svg.c_str(), wxSize(size, size));
}

// Maps a priority of 1 to 5 to its flag. Any other value, such as 0 or 6, gets the same flag as 3.
Icon PriorityIcon(int priority)
{
    switch (priority) {
    case 1: return Icon::Priority1;
    case 2: return Icon::Priority2;
    case 4: return Icon::Priority4;
    case 5: return Icon::Priority5;
    default: return Icon::Priority3;
    }
}
