#pragma once
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

// Every key of the sections "startup" and "options" of the settings file, in
// the order they are read (which is the order a new file receives them).
//   X(section, key, name, kind, default, write rank)
// kind: Int (signed 32-bit), Color (Windows colour 0x00BBGGRR), Text, or
// ScreenW / ScreenH (integers whose default is the work area minus 200).
// The write rank is the key's place in the order WriteSettings writes them.
// CSettings has a getter `<name>()` and a setter `Set<name>()` for each key.
#define QN_SETTINGS(X)                                                                      \
    X("startup", "pos_x", PosX, Int, 100, 1)                                                \
    X("startup", "pos_y", PosY, Int, 100, 2)                                                \
    X("startup", "width", Width, ScreenW, 0, 3)                                             \
    X("startup", "height", Height, ScreenH, 0, 4)                                           \
    X("options", "use_enter", UseEnter, Int, 0, 14)                                         \
    X("options", "font_name", FontName, Text, "Verdana", 0)                                 \
    X("options", "font_size", FontSize, Int, 10, 5)                                         \
    X("options", "note_height", NoteHeight, Int, 140, 6)                                    \
    X("options", "note_display_type", NoteDisplayType, Int, 0, 7)                           \
    X("options", "note_link_type", NoteLinkType, Int, 2, 8)                                 \
    X("options", "note_email_type", NoteEmailType, Int, 2, 9)                               \
    X("options", "start_minimized", StartMinimized, Int, 0, 10)                             \
    X("options", "minimize_on_close", MinimizeOnClose, Int, 1, 11)                          \
    X("options", "create_thumbnail", CreateThumbnail, Int, 1, 12)                           \
    X("options", "show_tip_of_day", ShowTipOfDay, Int, 1, 15)                               \
    X("options", "last_tip_id", LastTipId, Int, 1, 16)                                      \
    X("options", "thumbnail_width", ThumbnailWidth, Int, 140, 13)                           \
    X("options", "font_color", FontColor, Color, 0, 19)                                     \
    X("options", "background_color", BackgroundColor, Color, 13434879, 20)                  \
    X("options", "SMTP_server", SmtpServer, Text, "", 17)                                   \
    X("options", "SMTP_user", SmtpUser, Text, "", 18)                                       \
    X("options", "sidebar_width", SidebarWidth, Int, 260, 21)                               \
    X("options", "color_list_box_title", ColorListBoxTitle, Color, 4746177, 22)             \
    X("options", "color_list_box_background_selection", ColorListBoxBackgroundSelection,    \
      Color, 4733623, 23)                                                                   \
    X("options", "color_list_box_background", ColorListBoxBackground, Color, 7186415, 24)   \
    X("options", "color_calendar_background", ColorCalendarBackground, Color, 4746177, 25)  \
    X("options", "color_calendar_title_background", ColorCalendarTitleBackground, Color,    \
      4733623, 26)                                                                          \
    X("options", "color_note_title_background", ColorNoteTitleBackground, Color, 7186415,   \
      27)                                                                                   \
    X("options", "note_path", NotePath, Text, "", 28)

namespace settings_detail {
using Int = int32_t;
using ScreenW = int32_t;
using ScreenH = int32_t;
using Color = uint32_t;
using Text = std::string;
// What a getter returns: numbers by value, text by reference.
template <class T>
using Get = std::conditional_t<std::is_same_v<T, std::string>, const T&, T>;
} // namespace settings_detail

// The values of the settings file's "startup" and "options" sections, each
// its table default until set (ScreenW and ScreenH: 0, which the store
// replaces by the work area's size).
class CSettings {
public:
#define QN_SETTING_ACCESSORS(section, key, name, kind, def, rank)                                  \
    settings_detail::Get<settings_detail::kind> name() const { return m_##name; }                  \
    void Set##name(settings_detail::kind value) { m_##name = std::move(value); }
    QN_SETTINGS(QN_SETTING_ACCESSORS)
#undef QN_SETTING_ACCESSORS

private:
#define QN_SETTING_MEMBER(section, key, name, kind, def, rank) settings_detail::kind m_##name = def;
    QN_SETTINGS(QN_SETTING_MEMBER)
#undef QN_SETTING_MEMBER
};

inline constexpr const char* kSectionStartup = "startup";
inline constexpr const char* kSectionOptions = "options";
inline constexpr const char* kSectionTags = "tags";
inline constexpr const char* kSectionTabs = "tabs";

// Windows colour value 0x00BBGGRR to "#rrggbb".
std::string ColorToHtml(uint32_t color);
