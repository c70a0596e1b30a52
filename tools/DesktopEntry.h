#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class IFileSystem;

// A note put on the user's desktop: a launcher that opens it, or a copy of
// its page with its embedded files, in the desktop folder.

// One argument of a desktop entry's Exec= line: quoted, with '"', '`', '$'
// and '\' escaped inside the quotes, '%' doubled, and the value's own
// escapes (\\, \n, \t, \r) applied on top, so that a path with blanks, '%',
// quotes or line breaks stays one argument and runs nothing.
std::string DesktopExecArgument(std::string_view arg);
// A desktop entry string value: '\' and line breaks escaped.
std::string DesktopStringValue(std::string_view text);
// A desktop entry value the desktop shows (Name=): what is not UTF-8 (a lone
// surrogate, a stray byte) becomes U+FFFD, other control characters than
// line breaks and tabs are shown as \xNN, and the rest is DesktopStringValue.
std::string DesktopShownValue(std::string_view text);

// The launcher's text: an application entry named `title` that runs
// xdg-open on `notePath`, marked with the note's id.
std::string NoteLauncherText(const std::string& title, const std::string& notePath, int64_t noteId);
// The launcher's file name for a note title ("<title>.desktop", with '/' and
// control characters made '_', in UTF-8 as SafeFileName makes it); the same
// title gives the same file.
std::string NoteLauncherName(const std::string& title);
// The copy's file name: "<title>.htm", made safe the same way.
std::string NoteCopyName(const std::string& title);

// Writes the launcher into `desktop` (replacing one of the same name),
// executable as desktops ask of a trusted launcher. False with `error` set.
[[nodiscard]] bool CreateNoteLauncher(IFileSystem& fs, const std::string& desktop, const std::string& title,
                                      const std::string& notePath, int64_t noteId, std::string& error);
// Copies the note page to "<title>.htm" on the desktop and every file of
// `binFolder` named "<noteId>_*" into the desktop's "bin" folder (made only
// when there is one), replacing files of the same names. False with `error`
// naming the first file that failed; the others are still copied.
[[nodiscard]] bool CopyNoteToDesktop(IFileSystem& fs, const std::string& desktop, const std::string& title,
                                     const std::string& notePath, const std::string& binFolder, int64_t noteId,
                                     std::string& error);
// Whether the desktop holds anything of the note: a launcher marked with its
// id, its copy, or its embedded files in "bin".
bool NoteOnDesktop(IFileSystem& fs, const std::string& desktop, const std::string& title,
                   const std::string& notePath, int64_t noteId);
// Removes every launcher marked with the note's id, the copy named after its
// title when it is still the same as the note page `notePath` (a file of the
// user's that only shares the name stays), and the note's files in the
// desktop's "bin" (and that folder when it is left empty). The number of
// files removed; -1 with `error` when one could not be.
int RemoveNoteFromDesktop(IFileSystem& fs, const std::string& desktop, const std::string& title,
                          const std::string& notePath, int64_t noteId, std::string& error);
