// Writing the backup archive with minizip.
#include "backup/BackupArchive.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <minizip/zip.h>

#include "backup/ZipEntryTimes.h"
#include "platform/FileSystem.h"
#include "platform/StoreLock.h"
#include "platform/TextCodec.h"

namespace {

// The folders that go into a backup, in archive order, and their entry prefixes.
constexpr std::string_view kBackupFolders[] = {".", "wav", "html", "html/bin"};
constexpr size_t kCopyBufferSize = 1 << 20;
// "Version made by": Unix, so that readers take the mode in the external attributes.
constexpr uLong kVersionMadeBy = 3 << 8 | 30;
constexpr uLong kUtf8NameFlag = 1 << 11;

struct SourceFile {
    std::string entryName;
    std::string path;
};

std::string SystemError(int error)
{
    return std::strerror(error);
}

// Appends the regular files directly in `folder` (symbolic links and
// sub-folders are not followed), in the order the file system lists them,
// leaving out the files in `skip` and the store's lock file. A symbolic link
// is not followed (it may lead anywhere), and is named in `links` for the
// user to hear that it was left out.
void ListRegularFiles(IFileSystem& fs, const std::string& storageFolder, std::string_view folder,
                      const std::vector<FileStamp>& skip, std::vector<SourceFile>& files,
                      std::vector<std::string>& links)
{
    std::string dirPath = folder == "." ? storageFolder : JoinPath(storageFolder, folder);
    std::vector<FolderEntry> entries;
    if (!fs.ListFolderEntries(dirPath, entries))
        return;
    for (const FolderEntry& e : entries) {
        if (e.info.kind == FileKind::Link)
            links.push_back(std::string(folder) + "/" + e.name);
        if (e.info.kind != FileKind::File)
            continue;
        if (folder == "." && e.name == CStoreLock::kFileName)
            continue; // who holds the store now is no part of the notes
        if (std::any_of(skip.begin(), skip.end(), [&](const FileStamp& own) {
                return own.device == e.info.device && own.inode == e.info.inode;
            }))
            continue;
        files.push_back({std::string(folder) + "/" + e.name, JoinPath(dirPath, e.name)});
    }
}

std::string FolderOfPath(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// Whether `path` (absolute) lies in `folder` or below it, links in both
// resolved as far as they exist.
bool IsInside(const std::string& path, const std::string& folder)
{
    const std::string f = ResolvedPath(folder), q = ResolvedPath(path);
    return q == f || (q.size() > f.size() && q.compare(0, f.size(), f) == 0 && (f == "/" || q[f.size()] == '/'));
}

// Removes the hidden partial archives ".<name>.zip.<pid>.<16 hex>.tmp" that
// backups of processes no longer running left in `folder`; files only.
void RemoveStalePartialArchives(IFileSystem& fs, const std::string& folder)
{
    std::vector<FolderEntry> entries;
    if (!fs.ListFolderEntries(folder, entries))
        return;
    for (const FolderEntry& e : entries) {
        const std::string& n = e.name;
        constexpr size_t kTail = 1 + 16 + 4; // ".<16 hex>.tmp"
        if (e.info.kind != FileKind::File || n.size() < 1 + 5 + 2 + kTail || n[0] != '.' || !n.ends_with(".tmp"))
            continue;
        const size_t hexAt = n.size() - kTail + 1;
        if (n[hexAt - 1] != '.' || n.find_first_not_of("0123456789abcdef", hexAt) != n.size() - 4)
            continue;
        const size_t pidEnd = hexAt - 1;
        const size_t dot = n.rfind('.', pidEnd - 1);
        if (dot == std::string::npos || dot + 1 >= pidEnd ||
            n.find_first_not_of("0123456789", dot + 1) != pidEnd || ToLowerAscii(n.substr(0, dot)).size() < 5 ||
            !ToLowerAscii(n.substr(0, dot)).ends_with(".zip"))
            continue;
        const long pid = std::strtol(n.c_str() + dot + 1, nullptr, 10);
        if (pid <= 0 || !ProcessIsGone(pid))
            continue; // its backup may still be at work
        (void)fs.RemoveFile(JoinPath(folder, n));
    }
}

bool IsAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Unreadable: the file could not be opened, and nothing of it went in.
// BrokenOff: reading failed part-way, when its entry already held some of it.
enum class AddOutcome { Added, Unreadable, BrokenOff, ArchiveFailed };

// Adds one file under its entry name. Unreadable leaves the archive usable;
// ArchiveFailed means the archive itself could not be written.
AddOutcome AddFile(IFileSystem& fs, zipFile zip, const SourceFile& file, std::vector<char>& buffer)
{
    std::unique_ptr<IFileHandle> in = fs.OpenFile(file.path, FileOpen::ReadNoLink);
    FileInfo source;
    if (!in || !in->Inspect(source) || source.kind != FileKind::File)
        return AddOutcome::Unreadable;

    zip_fileinfo info {};
    info.dosDate = DosDateTimeFromUnix(source.modified.seconds);
    info.external_fa = static_cast<uLong>(source.unixMode & 0xFFFF) << 16;
    const std::string times = ExtendedTimestampField(source.modified.seconds);
    const bool store = IsCompressedFileName(file.entryName);
    const int method = store ? 0 : Z_DEFLATED;
    const int level = store ? 0 : Z_DEFAULT_COMPRESSION;
    // The UTF-8 flag only over names that are UTF-8: a reader that trusts it
    // (Python's zipfile) cannot open an archive with one that is not.
    const uLong flags = !IsAscii(file.entryName) && IsValidUtf8(file.entryName) ? kUtf8NameFlag : 0;
    const int zip64 = source.size >= 0xFFFFFFFFLL ? 1 : 0;
    if (zipOpenNewFileInZip4_64(zip, file.entryName.c_str(), &info, times.data(), static_cast<uInt>(times.size()),
                                times.data(), static_cast<uInt>(times.size()), nullptr, method, level, 0, -MAX_WBITS,
                                DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kVersionMadeBy, flags,
                                zip64) != ZIP_OK)
        return AddOutcome::ArchiveFailed;
    bool readFailed = false;
    for (;;) {
        size_t n = 0;
        if (!in->Read(buffer.data(), buffer.size(), n)) {
            readFailed = true;
            break;
        }
        if (n == 0)
            break;
        if (zipWriteInFileInZip(zip, buffer.data(), static_cast<unsigned>(n)) != ZIP_OK) {
            in.reset();
            zipCloseFileInZip(zip);
            return AddOutcome::ArchiveFailed;
        }
    }
    in.reset();
    if (zipCloseFileInZip(zip) != ZIP_OK)
        return AddOutcome::ArchiveFailed;
    return readFailed ? AddOutcome::BrokenOff : AddOutcome::Added;
}

// A fresh, empty file beside `path` under a hidden name no other writer
// picks; none, with the system's reason in `reason`, when it cannot be made.
std::string CreateTemporaryBeside(IFileSystem& fs, const std::string& path, std::string& reason)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string tmp = TemporaryNameFor(path);
        if (fs.OpenFile(tmp, FileOpen::CreateNew))
            return tmp;
        reason = fs.LastError();
        FileInfo info;
        if (!fs.Inspect(tmp, info) || info.kind == FileKind::Missing)
            break; // not a name taken by another
    }
    return {};
}

// Puts the file at `path` on the disk whole.
bool FlushFile(IFileSystem& fs, const std::string& path)
{
    std::unique_ptr<IFileHandle> file = fs.OpenFile(path, FileOpen::Read);
    return file && file->Flush();
}

} // namespace

bool IsCompressedFileName(std::string_view name)
{
    static constexpr std::string_view kCompressed[] = {
        "jpg", "jpeg", "jpe", "png", "gif", "webp", "avif", "heic", "heif", "jp2", "tif",  "tiff",
        "zip", "gz",   "tgz", "bz2", "xz",  "txz",  "zst",  "lz",   "lzma", "7z",  "rar",  "cab",
        "jar", "apk",  "epub", "docx", "xlsx", "pptx", "odt", "ods", "odp", "odg",
        "mp3", "m4a",  "aac", "ogg", "oga", "opus", "flac", "wma",
        "mp4", "m4v",  "mov", "avi", "mkv", "webm", "ogv", "wmv", "mpg", "mpeg", "3gp", "flv"};
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos)
        return false;
    std::string ext = ToLowerAscii(name.substr(dot + 1));
    return std::find(std::begin(kCompressed), std::end(kCompressed), ext) != std::end(kCompressed);
}

CBackupResult BackupStorageFolder(const std::string& storageFolder, const std::string& archivePath,
                                  IBackupProgress& progress)
{
    return BackupStorageFolder(storageFolder, archivePath, progress, DefaultFileSystem());
}

CBackupResult BackupStorageFolder(const std::string& storageFolder, const std::string& archivePath,
                                  IBackupProgress& progress, IFileSystem& fs)
{
    CBackupResult result;
    result.archivePath = AbsolutePath(archivePath);
    const std::string storage = AbsolutePath(storageFolder);

    // An archive inside the storage folder would replace a store file with
    // itself (Quillnote.db), or go into the next backup.
    if (IsInside(result.archivePath, storage)) {
        result.status = BackupStatus::CannotOpenArchive;
        result.reason = "the archive must not be inside the storage folder " + storage;
        return result;
    }
    // Hidden partial archives of backups that were killed stay beside their
    // target for ever unless a later backup into that folder takes them away.
    RemoveStalePartialArchives(fs, FolderOfPath(result.archivePath));
    std::string reason;
    const std::string tmp = CreateTemporaryBeside(fs, result.archivePath, reason);
    errno = 0;
    zipFile zip = tmp.empty() ? nullptr : zipOpen64(tmp.c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        if (!tmp.empty()) {
            reason = SystemError(errno ? errno : EIO);
            (void)fs.RemoveFile(tmp);
        }
        result.status = BackupStatus::CannotOpenArchive;
        // The folder it goes in, named: "No such file or directory" alone does not say which.
        result.reason = FolderOfPath(result.archivePath) + ": " + (reason.empty() ? SystemError(EIO) : reason);
        return result;
    }
    // The archive being written, and the one it replaces, never go into it.
    std::vector<FileStamp> skip;
    for (const std::string& own : {tmp, result.archivePath}) {
        FileStamp stamp;
        if (fs.Stat(own, stamp))
            skip.push_back(stamp);
    }
    std::vector<SourceFile> files;
    for (std::string_view folder : kBackupFolders)
        ListRegularFiles(fs, storage, folder, skip, files, result.notAdded);

    auto discard = [&](BackupStatus status, const std::string& reason) {
        zipClose(zip, nullptr);
        (void)fs.RemoveFile(tmp);
        result.status = status;
        result.reason = reason;
        return result;
    };
    if (files.empty())
        return discard(BackupStatus::NothingToBackup, {});

    std::vector<char> buffer(kCopyBufferSize);
    const int count = static_cast<int>(files.size());
    for (int i = 0; i < count; ++i) {
        const SourceFile& file = files[static_cast<size_t>(i)];
        progress.OnFile(file.entryName, i, count);
        errno = 0;
        switch (AddFile(fs, zip, file, buffer)) {
        case AddOutcome::Added:
            ++result.added;
            break;
        case AddOutcome::Unreadable:
            result.notAdded.push_back(file.entryName);
            break;
        case AddOutcome::BrokenOff:
            // Its entry holds only the start of the file, and a zip entry cannot
            // be taken back: a restore of this archive would cut the file short.
            return discard(BackupStatus::WriteFailed, "unable to read " + file.entryName + ": " + fs.LastError());
        case AddOutcome::ArchiveFailed:
            return discard(BackupStatus::WriteFailed, SystemError(errno ? errno : EIO));
        }
    }
    errno = 0;
    if (zipClose(zip, nullptr) != ZIP_OK) {
        int error = errno ? errno : EIO;
        (void)fs.RemoveFile(tmp);
        result.status = BackupStatus::WriteFailed;
        result.reason = SystemError(error);
        return result;
    }
    if (!FlushFile(fs, tmp) || fs.Rename(tmp, result.archivePath) != IFileSystem::Renamed::Done) {
        result.reason = fs.LastError();
        (void)fs.RemoveFile(tmp);
        result.status = BackupStatus::WriteFailed;
        return result;
    }
    std::string::size_type slash = result.archivePath.rfind('/');
    (void)fs.FlushFolder(slash == 0 ? std::string("/") : result.archivePath.substr(0, slash));
    result.status = result.notAdded.empty() ? BackupStatus::Succeeded : BackupStatus::Incomplete;
    return result;
}

BackupMessages DescribeBackupResult(const CBackupResult& r)
{
    switch (r.status) {
    case BackupStatus::Succeeded:
        return {{"Backup succeeded!\n\n" + r.archivePath, "Message", MsgIcon::Information}};
    case BackupStatus::Incomplete:
        return {{"Backup incomplete!\n\nThese files could not be added:\n" + ListNamesForMessage(r.notAdded) +
                     "\n\n" + r.archivePath,
                 "Message", MsgIcon::Warning}};
    case BackupStatus::CannotOpenArchive:
        return {{"Backup failed, unable to open zip file", "Message", MsgIcon::Error},
                {"Error, unable to open file [" + r.archivePath + "]" + (r.reason.empty() ? "" : "\n\n" + r.reason),
                 "Message", MsgIcon::Error}};
    case BackupStatus::NothingToBackup:
        return {{"Unable to find any notes to backup", "Message", MsgIcon::Error}};
    case BackupStatus::WriteFailed:
        return {{"Backup failed, unable to write zip file\n\n" + r.archivePath + "\n\n" + r.reason, "Message",
                 MsgIcon::Error}};
    }
    return {};
}

std::string ListNamesForMessage(const std::vector<std::string>& names, size_t limit)
{
    std::string text;
    for (size_t i = 0; i < names.size() && i < limit; ++i)
        text += (i ? "\n" : "") + names[i];
    if (names.size() > limit)
        text += "\n... and " + std::to_string(names.size() - limit) + " more";
    return text;
}
