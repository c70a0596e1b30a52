/*
 * Puts a note on the desktop folder in one of two forms and later finds and removes it again. The
 * first form is a .desktop launcher that runs xdg-open on the note page and ends with a line
 * holding the note's id. The second is a copy of the page named after the title, with the note's
 * "<noteId>_" files copied into the desktop's "bin" folder. NoteOnDesktop and
 * RemoveNoteFromDesktop look for all three traces through MarkedLaunchers, CopyOfNote and
 * NoteBinFiles. File access goes through the given IFileSystem, except setting exec bits and
 * removing the emptied "bin", which use std::filesystem.
 */
#include "tools/DesktopEntry.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "tools/NoteMail.h"

namespace {

// NoteLauncherText writes this key plus the id as the launcher's last line, and MarkedLaunchers
// looks for exactly that line.
constexpr std::string_view kNoteKey = "X-Quillnote-NoteId=";

std::string Join(const std::string& folder, const std::string& name)
{
    return folder + "/" + name;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The launchers in `desktop` that carry the note's id.
std::vector<std::string> MarkedLaunchers(IFileSystem& fs, const std::string& desktop, int64_t noteId)
{
    std::vector<std::string> names, found;
    if (!fs.ListFolder(desktop, names))
        return found;
    const std::string mark = std::string(kNoteKey) + std::to_string(noteId);
    for (const std::string& name : names) {
        if (!EndsWith(name, ".desktop"))
            continue;
        std::string text;
        if (!fs.ReadFile(Join(desktop, name), text))
            continue;
        size_t start = 0;
        while (start < text.size()) {
            size_t nl = text.find('\n', start);
            if (nl == std::string::npos)
                nl = text.size();
            // Whole lines are compared exactly, so a launcher marked "X-Quillnote-NoteId=42" is
            // not taken for note 4.
            if (std::string_view(text).substr(start, nl - start) == mark) {
                found.push_back(Join(desktop, name));
                // One marked line is enough; the rest of the file is not read.
                break;
            }
            // After the last line nl equals the size, so start passes the end and the loop stops.
            start = nl + 1;
        }
    }
    return found;
}

// The note's embedded files: "<noteId>_*" in `folder`.
std::vector<std::string> NoteBinFiles(IFileSystem& fs, const std::string& folder, int64_t noteId)
{
    std::vector<std::string> names, found;
    if (!fs.ListFolder(folder, names))
        return found;
    // The underscore keeps note 4 from picking up "42_x.png".
    const std::string prefix = std::to_string(noteId) + "_";
    for (const std::string& name : names)
        if (name.rfind(prefix, 0) == 0 && !fs.IsFolder(Join(folder, name)))
            found.push_back(name);
    return found;
}

// The copy named after the title, when it holds the note page as it is.
std::string CopyOfNote(IFileSystem& fs, const std::string& desktop, const std::string& title,
                       const std::string& notePath)
{
    const std::string copy = Join(desktop, NoteCopyName(title));
    std::string a, b;
    // The copy counts only when its bytes equal the note page's, so a different file of the same
    // name is never found or removed. If either file cannot be read, nothing is found.
    if (!fs.ReadFile(copy, a) || !fs.ReadFile(notePath, b) || a != b)
        return {};
    return copy;
}

} // namespace

// Runs in one pass, so an escape added here is never escaped again: a backslash then a newline
// becomes "\\\n" as four characters.
std::string DesktopStringValue(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::string DesktopShownValue(std::string_view text)
{
    // Line breaks and tabs stay for DesktopStringValue, which escapes them in turn.
    return DesktopStringValue(EscapeControls(ValidUtf8(text), "\n\t\r"));
}

// Quotes for the Exec line's own parsing, then escapes for the string value. For example, a"b%
// becomes "a\"b%%" and then "a\\"b%%" once DesktopStringValue doubles the backslash.
std::string DesktopExecArgument(std::string_view arg)
{
    std::string quoted = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        // A lone '%' would start an Exec field code; "%%" stands for one '%'.
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // The value's own escapes are undone before the quoting is read.
    return DesktopStringValue(quoted);
}

std::string NoteLauncherText(const std::string& title, const std::string& notePath, int64_t noteId)
{
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Version=1.0\n";
    // An empty title is shown as "Untitled", but the file is still named from SafeFileName(""),
    // which gives "_.desktop".
    text += "Name=" + DesktopShownValue(title.empty() ? "Untitled" : title) + "\n";
    text += "Comment=Quillnote Note\n";
    text += "Icon=text-html\n";
    text += "Exec=xdg-open " + DesktopExecArgument(notePath) + "\n";
    text += "Terminal=false\n";
    text += std::string(kNoteKey) + std::to_string(noteId) + "\n";
    return text;
}

std::string NoteLauncherName(const std::string& title)
{
    return SafeFileName(title) + ".desktop";
}

std::string NoteCopyName(const std::string& title)
{
    return SafeFileName(title) + ".htm";
}

bool CreateNoteLauncher(IFileSystem& fs, const std::string& desktop, const std::string& title,
                        const std::string& notePath, int64_t noteId, std::string& error)
{
    if (!fs.IsFolder(desktop) && !fs.CreateFolder(desktop)) {
        error = desktop + ": " + fs.LastError();
        return false;
    }
    const std::string path = Join(desktop, NoteLauncherName(title));
    // The file name depends only on the title, so two notes with the same title share one
    // launcher, and the later write replaces the earlier.
    if (!fs.WriteFileAtomic(path, NoteLauncherText(title, notePath, noteId))) {
        error = path + ": " + fs.LastError();
        return false;
    }
    // Desktops start only launchers their owner may run.
    std::error_code ec;
    // Adds exec bits and keeps the others. A failure here is held in ec and ignored, so the call
    // still returns true.
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add, ec);
    return true;
}

bool CopyNoteToDesktop(IFileSystem& fs, const std::string& desktop, const std::string& title,
                       const std::string& notePath, const std::string& binFolder, int64_t noteId, std::string& error)
{
    if (!fs.IsFolder(desktop) && !fs.CreateFolder(desktop)) {
        error = desktop + ": " + fs.LastError();
        return false;
    }
    bool ok = true;
    // Only the first failure sets error; later copies are still tried.
    auto fail = [&](const std::string& path) {
        if (ok)
            error = path + ": " + fs.LastError();
        ok = false;
    };
    const std::string copy = Join(desktop, NoteCopyName(title));
    if (!fs.CopyFile(notePath, copy))
        fail(copy);
    const std::vector<std::string> files = NoteBinFiles(fs, binFolder, noteId);
    // No "bin" is made for a note without files.
    if (files.empty())
        return ok;
    const std::string bin = Join(desktop, "bin");
    if (!fs.IsFolder(bin) && !fs.CreateFolder(bin)) {
        fail(bin);
        // Without "bin" none of the files are tried, and the result is false even if the page copy
        // succeeded.
        return false;
    }
    for (const std::string& name : files)
        if (!fs.CopyFile(Join(binFolder, name), Join(bin, name)))
            fail(Join(bin, name));
    return ok;
}

bool NoteOnDesktop(IFileSystem& fs, const std::string& desktop, const std::string& title,
                   const std::string& notePath, int64_t noteId)
{
    // Any one trace is enough; later checks are skipped once one is found.
    return !MarkedLaunchers(fs, desktop, noteId).empty() || !CopyOfNote(fs, desktop, title, notePath).empty() ||
           !NoteBinFiles(fs, Join(desktop, "bin"), noteId).empty();
}

int RemoveNoteFromDesktop(IFileSystem& fs, const std::string& desktop, const std::string& title,
                          const std::string& notePath, int64_t noteId, std::string& error)
{
    // All paths are gathered before any removal. A failure part way leaves the earlier files
    // removed and returns -1 rather than their count.
    std::vector<std::string> paths = MarkedLaunchers(fs, desktop, noteId);
    if (const std::string copy = CopyOfNote(fs, desktop, title, notePath); !copy.empty())
        paths.push_back(copy);
    const std::string bin = Join(desktop, "bin");
    for (const std::string& name : NoteBinFiles(fs, bin, noteId))
        paths.push_back(Join(bin, name));
    int removed = 0;
    for (const std::string& path : paths) {
        if (!fs.RemoveFile(path)) {
            error = path + ": " + fs.LastError();
            return -1;
        }
        ++removed;
    }
    // The desktop's "bin" goes with the last note's files in it.
    std::vector<std::string> left;
    // "bin" is removed only when this call removed something and the folder lists as empty. Files
    // of other notes keep it.
    if (removed > 0 && fs.ListFolder(bin, left) && left.empty()) {
        std::error_code ec;
        std::filesystem::remove(bin, ec);
    }
    return removed;
}
