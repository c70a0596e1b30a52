#include "notes/FileInserter.h"

#include <initializer_list>
#include <string_view>

#include "notes/InsertHtml.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "platform/UserMessages.h"
#include "store/NoteDatabase.h"
#include "store/StoreUrl.h"

namespace {

// `path` percent-encoded as a URL path. A "\" is encoded as well: a browser
// reads it in a file URL as a folder separator, and on Linux it is part of a name.
std::string EncodedPath(std::string_view path)
{
    std::string encoded = FileUrlFromPath(path).substr(7); // without "file://"
    ReplaceAll(encoded, "\\", "%5C");
    return encoded;
}

// The name's extension, after its last ".", is one of `extensions` (letter case ignored).
bool HasExtension(std::string_view name, std::initializer_list<std::string_view> extensions)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view extension = name.substr(dot + 1);
    for (std::string_view candidate : extensions)
        if (EqualsNoCase(extension, candidate))
            return true;
    return false;
}

bool IsPicture(std::string_view name)
{
    return HasExtension(name, {"gif", "png", "bmp"});
}

bool IsJpeg(std::string_view name)
{
    return HasExtension(name, {"jpg", "jpeg"});
}

std::string Link(const std::string& url, std::string_view text)
{
    return "<a href=\"" + HtmlAttribute(url) + "\">" + HtmlText(text) + "</a>";
}

} // namespace

CInsertFileSettings InsertFileSettingsFor(const CNoteDatabase& db, NoteId note)
{
    CInsertFileSettings settings;
    settings.binFolder = db.BinFolder();
    settings.noteId = note;
    settings.createThumbnail = db.Settings().CreateThumbnail() == 1;
    settings.thumbnailWidth = db.Settings().ThumbnailWidth();
    return settings;
}

CFileInserter::CFileInserter(CInsertFileSettings settings, IFileSystem& fs, IUserMessages& messages,
                             ThumbnailMakerFunction makeThumbnail)
    : m_settings(std::move(settings)), m_fs(fs), m_messages(messages), m_makeThumbnail(std::move(makeThumbnail))
{
}

std::optional<std::string> CFileInserter::InsertFile(const std::string& path, bool copy)
{
    if (path.empty())
        return std::nullopt;
    // A link must name the file wherever the note is opened from.
    const std::string source = path.front() == '/' ? path : AbsolutePath(path);
    const size_t slash = source.rfind('/');
    const std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
    if (copy)
        return CopyIntoBin(source, name);
    // The path keeps its letter case: Linux file names are case-sensitive.
    if (IsPicture(name) || IsJpeg(name))
        return "<img border=\"0\" src=\"" + HtmlAttribute(EncodedPath(source)) + "\">";
    return Link("file://" + EncodedPath(source), name);
}

std::optional<std::string> CFileInserter::CopyIntoBin(const std::string& source, const std::string& name)
{
    const std::string copyName = std::to_string(m_settings.noteId) + "_" + name;
    const std::string target = JoinPath(m_settings.binFolder, copyName);
    if (!CopyOrAsk(source, target))
        return std::nullopt;
    // A copy of a read-only file stays editable; when the mode cannot be
    // changed the copy is still there to be linked.
    (void)m_fs.MakeWritable(target);
    return HtmlForCopy(name);
}

std::string CFileInserter::HtmlForCopy(const std::string& name)
{
    const std::string copyName = std::to_string(m_settings.noteId) + "_" + name;
    const std::string target = JoinPath(m_settings.binFolder, copyName);
    // Addresses in the bin folder start with exactly the URL that a save
    // turns into "bin", whatever the rest of the name needs encoded.
    const std::string binUrl = FileUrlFromPath(m_settings.binFolder) + "/";
    const std::string targetUrl = binUrl + EncodedPath(copyName);
    if (m_settings.createThumbnail && IsJpeg(name)) {
        const std::string thumbnailName = std::to_string(m_settings.noteId) + "_thm_" + name;
        const std::string thumbnail = JoinPath(m_settings.binFolder, thumbnailName);
        ThumbnailSize size;
        std::string error = "no thumbnail maker";
        std::string shown; // the picture's size in the note
        std::string src;
        if (m_makeThumbnail && m_makeThumbnail(target, thumbnail, m_settings.thumbnailWidth, size, error)) {
            src = binUrl + EncodedPath(thumbnailName);
            shown = "\" width=\"" + std::to_string(size.width) + "\" height=\"" + std::to_string(size.height);
        } else {
            m_lastFailure = thumbnail + ": " + error;
            // The copy itself, 100 pixels wide; its height follows its own
            // proportions, which are not known here, rather than a square.
            src = targetUrl;
            shown = "\" width=\"100";
        }
        return "<a href=\"" + HtmlAttribute(targetUrl) + "\"><img border=\"1\" src=\"" + HtmlAttribute(src) + shown +
               "\"></a>";
    }
    if (IsPicture(name))
        return "<img border=\"0\" src=\"" + HtmlAttribute(targetUrl) + "\">";
    return Link(targetUrl, name);
}

// Copies without replacing a file; a copy that is there already is replaced
// only when the user says so. False when nothing was copied.
bool CFileInserter::CopyOrAsk(const std::string& source, const std::string& target)
{
    if (m_fs.CopyFileNew(source, target))
        return true;
    const std::string reason = m_fs.LastError();
    if (!m_fs.Exists(target)) {
        // Not a copy in the way: asking to overwrite would be a wrong question.
        m_lastFailure = source + ": " + reason;
        m_messages.ShowMessage("Unable to copy file\n" + source + "\n" + reason, "Error", MsgButtons::Ok,
                               MsgIcon::Error);
        return false;
    }
    if (m_messages.ShowMessage("File exists, overwrite?", "Message", MsgButtons::YesNo, MsgIcon::Question) !=
        MsgResult::Yes)
        return false;
    if (m_fs.CopyFile(source, target))
        return true;
    m_lastFailure = target + ": " + m_fs.LastError();
    m_messages.ShowMessage("Unable to overwrite file", "Message", MsgButtons::Ok, MsgIcon::Information);
    return false;
}
