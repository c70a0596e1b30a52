#pragma once
#include <cstdint>
#include <string>

// Every key of the sections "startup" and "options" of the settings file, in
// the order they are read (which is the order a new file receives them).
//   X(section, key, member, kind, default, write rank)
// kind: Int (signed 32-bit), Color (Windows colour 0x00BBGGRR), Text, or
// ScreenW / ScreenH (integers whose default is the work area minus 200).
// The write rank is the key's place in the order WriteSettings writes them.
#define QN_SETTINGS(X)                                                                       \
    X("startup", "pos_x", m_posX, Int, 100, 1)                                               \
    X("startup", "pos_y", m_posY, Int, 100, 2)                                               \
    X("startup", "width", m_width, ScreenW, 0, 3)                                            \
    X("startup", "height", m_height, ScreenH, 0, 4)                                          \
    X("options", "use_enter", m_useEnter, Int, 0, 14)                                        \
    X("options", "font_name", m_fontName, Text, "Verdana", 0)                                \
    X("options", "font_size", m_fontSize, Int, 10, 5)                                        \
    X("options", "note_height", m_noteHeight, Int, 140, 6)                                   \
    X("options", "note_display_type", m_noteDisplayType, Int, 0, 7)                          \
    X("options", "note_link_type", m_noteLinkType, Int, 2, 8)                                \
    X("options", "note_email_type", m_noteEmailType, Int, 2, 9)                              \
    X("options", "start_minimized", m_startMinimized, Int, 0, 10)                            \
    X("options", "minimize_on_close", m_minimizeOnClose, Int, 1, 11)                         \
    X("options", "create_thumbnail", m_createThumbnail, Int, 1, 12)                          \
    X("options", "show_tip_of_day", m_showTipOfDay, Int, 1, 15)                              \
    X("options", "last_tip_id", m_lastTipId, Int, 1, 16)                                     \
    X("options", "thumbnail_width", m_thumbnailWidth, Int, 140, 13)                          \
    X("options", "font_color", m_fontColor, Color, 0, 19)                                    \
    X("options", "background_color", m_backgroundColor, Color, 13434879, 20)                 \
    X("options", "SMTP_server", m_smtpServer, Text, "", 17)                                  \
    X("options", "SMTP_user", m_smtpUser, Text, "", 18)                                      \
    X("options", "sidebar_width", m_sidebarWidth, Int, 260, 21)                              \
    X("options", "color_list_box_title", m_colorListBoxTitle, Color, 4746177, 22)            \
    X("options", "color_list_box_background_selection", m_colorListBoxBackgroundSelection,   \
      Color, 4733623, 23)                                                                    \
    X("options", "color_list_box_background", m_colorListBoxBackground, Color, 7186415, 24)  \
    X("options", "color_calendar_background", m_colorCalendarBackground, Color, 4746177, 25) \
    X("options", "color_calendar_title_background", m_colorCalendarTitleBackground, Color,   \
      4733623, 26)                                                                           \
    X("options", "color_note_title_background", m_colorNoteTitleBackground, Color, 7186415,  \
      27)                                                                                    \
    X("options", "note_path", m_notePath, Text, "", 28)

namespace settings_detail {
using Int = int32_t;
using ScreenW = int32_t;
using ScreenH = int32_t;
using Color = uint32_t;
using Text = std::string;
} // namespace settings_detail

// The values of the settings file's "startup" and "options" sections.
struct CSettings {
#define QN_SETTING_MEMBER(section, key, member, kind, def, rank) settings_detail::kind member{};
    QN_SETTINGS(QN_SETTING_MEMBER)
#undef QN_SETTING_MEMBER
};

inline constexpr const char* kSectionStartup = "startup";
inline constexpr const char* kSectionOptions = "options";
inline constexpr const char* kSectionTags = "tags";
inline constexpr const char* kSectionTabs = "tabs";

// Windows colour value 0x00BBGGRR to "#rrggbb".
std::string ColorToHtml(uint32_t color);
