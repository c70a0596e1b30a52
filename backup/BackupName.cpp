/*
 * Builds the suggested backup archive path and the folder chooser's starting folder. The user's
 * locale short date format becomes a strftime pattern, which stamps the current local time into a
 * "Quillnote_<stamp>.zip" name. The default folder is the first usable candidate folder. The
 * chooser's start folder is derived from whatever path text the user has typed.
 */
#include "backup/BackupName.h"

#include <ctime>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/LocaleFormats.h"
#include "platform/TextCodec.h"
#include "platform/UserFolders.h"

std::string MakeBackupStampFormat(std::string_view shortDateFormat)
{
    std::string format(shortDateFormat);
    // Compound conversions carry the separators the pieces are split at.
    ReplaceAll(format, "%D", "%m/%d/%y");
    ReplaceAll(format, "%F", "%Y-%m-%d");

    std::string stamp;
    size_t pos = 0;
    // Worked case: "%F" expands to "%Y-%m-%d", which splits into "%Y", "%m" and "%d", giving
    // "%Y_%m_%d_%H%M".
    while (pos < format.size()) {
        size_t end = format.find_first_of("/.-", pos);
        if (end == std::string::npos)
            end = format.size();
        // Two separators in a row produce an empty piece, which is skipped.
        if (end > pos) {
            std::string_view piece(format.data() + pos, end - pos);
            stamp += stamp.empty() ? "" : "_";
            if (piece.front() != '%')
                stamp += '%';
            stamp += piece;
        }
        // Stepping past `end` skips the separator; at the end of the string this leaves pos beyond
        // the size and stops the loop.
        pos = end + 1;
    }
    ReplaceAll(stamp, "%yyyy", "%Y");
    ReplaceAll(stamp, "%M", "%m");
    return stamp + "_%H%M";
}

std::string MakeBackupStampFormat()
{
    return MakeBackupStampFormat(LocaleShortDateFormat());
}

std::string BackupArchivePath(const std::string& folder, int64_t now)
{
    std::tm local {};
    // A failed conversion still stamps the name, using the zeroed time fields.
    if (!ToLocalTime(now, local))
        local = std::tm{};
    char stamp[256];
    // strftime returns 0 when the result does not fit in 256 bytes, which leaves the stamp empty.
    size_t n = std::strftime(stamp, sizeof stamp, MakeBackupStampFormat().c_str(), &local);
    std::string text(stamp, n);
    // A stamp is part of one file name.
    for (char& c : text)
        if (c == '/')
            c = '_';
    return JoinPath(folder, "Quillnote_" + text + ".zip");
}

std::string DefaultBackupFolder()
{
    // Many accounts have no desktop folder (a server, a desktop without icons).
    IFileSystem& fs = DefaultFileSystem();
    // Empty paths and paths that are not folders are passed over in this order.
    for (const std::string& folder : {DesktopFolder(), DocumentsFolder(), HomeFolder()})
        if (!folder.empty() && fs.IsFolder(folder))
            return folder;
    return DesktopFolder();
}

std::string DefaultBackupArchivePath(int64_t now)
{
    return BackupArchivePath(DefaultBackupFolder(), now);
}

std::string BackupChooserStartFolder(std::string_view text)
{
    std::string_view t = TrimWhite(text);
    if (t.empty())
        return "/";
    size_t slash = t.rfind('/');
    if (slash == std::string_view::npos)
        return std::string(t);
    // "/a.zip" gives "/", and "notes.zip" has no slash, so it is returned unchanged.
    return slash == 0 ? std::string("/") : std::string(t.substr(0, slash));
}
