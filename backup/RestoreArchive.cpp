// Restoring a backup archive with minizip: every entry is checked and
// unpacked into a staging folder inside the storage folder, then the files
// are moved into place.
#include "backup/RestoreArchive.h"

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <minizip/unzip.h>
#include <set>
#include <zlib.h>

#include "backup/EntryOutput.h"
#include "backup/StagedTree.h"
#include "backup/ZipEntryTimes.h"
#include "backup/ZipFileIo.h"
#include "platform/FileSystem.h"
#include "platform/StoreLock.h"
#include "store/RestoreJournal.h"
#include "platform/TextCodec.h"

namespace {

constexpr size_t kBufferSize = 1 << 18;
constexpr uLong kUtf8NameFlag = 1 << 11;
constexpr uLong kEncryptedFlag = 1;
constexpr uLong kNameBufferSize = 65536;
// The kind of file in the Unix mode that an entry's external attributes carry.
constexpr uLong kUnixTypeMask = 0170000;
constexpr uLong kUnixFolder = 0040000;
constexpr uLong kUnixLink = 0120000;

// What the central directory says of one entry.
struct EntryPlan {
    std::string name;                   // UTF-8, as shown to the user
    std::optional<std::string> relPath; // none: the entry is refused
    bool folder = false;
    int64_t mtime = 0;
};

enum class Unpacked { Ok, Corrupt, WriteFailed };

// The current entry's name and kind, read from the central directory.
bool ReadEntryPlan(unzFile zip, EntryPlan& plan, unz_file_info64& info)
{
    std::string name(kNameBufferSize, '\0');
    std::string extra(kNameBufferSize, '\0');
    if (unzGetCurrentFileInfo64(zip, &info, name.data(), kNameBufferSize, extra.data(), kNameBufferSize, nullptr, 0) !=
        UNZ_OK)
        return false;
    name.resize(std::min<uLong>(info.size_filename, kNameBufferSize));
    extra.resize(std::min<uLong>(info.size_file_extra, kNameBufferSize));
    // Names without the UTF-8 flag are in the writer's code page; Windows
    // writers use Windows-1252.
    plan.name = (info.flag & kUtf8NameFlag) || IsValidUtf8(name) ? name : Windows1252ToUtf8(name);

    const uLong mode = info.external_fa >> 16;
    const bool link = (mode & kUnixTypeMask) == kUnixLink;
    plan.folder = !plan.name.empty() && (plan.name.back() == '/' || plan.name.back() == '\\' ||
                                         (mode & kUnixTypeMask) == kUnixFolder);
    plan.relPath = link ? std::nullopt : ConfinedEntryPath(plan.name);
    if (!FindExtendedTimestamp(extra, plan.mtime))
        plan.mtime = UnixFromDosDateTime(static_cast<uint32_t>(info.dosDate));
    return true;
}

// Reads the current entry, checks it against what the central directory
// declares (size, CRC) and hands its bytes to `output`.
Unpacked UnpackEntry(unzFile zip, const unz_file_info64& info, CEntryOutput& output, std::vector<unsigned char>& in,
                     std::vector<unsigned char>& out)
{
    if (info.compression_method == 0 && info.compressed_size != info.uncompressed_size)
        return Unpacked::Corrupt;
    // Stored data comes through the reader, which checks its CRC when all of
    // it has been read; deflated data comes raw and is inflated and checked here.
    const bool stored = info.compression_method == 0;
    int method = 0, level = 0;
    if (unzOpenCurrentFile2(zip, &method, &level, stored ? 0 : 1) != UNZ_OK)
        return Unpacked::Corrupt;

    Unpacked result = Unpacked::Ok;
    uLong crc = stored ? info.crc : crc32(0, nullptr, 0);
    uint64_t total = 0;
    auto emit = [&](const unsigned char* p, size_t n) {
        total += n;
        if (total > info.uncompressed_size) {
            result = Unpacked::Corrupt; // inflates beyond its declared size
            return false;
        }
        if (!stored)
            crc = crc32_z(crc, p, n);
        if (!output.Write(p, n)) {
            result = Unpacked::WriteFailed;
            return false;
        }
        return true;
    };

    if (stored) {
        for (;;) {
            int n = unzReadCurrentFile(zip, in.data(), static_cast<unsigned>(in.size()));
            if (n < 0)
                result = Unpacked::Corrupt;
            if (n <= 0 || !emit(in.data(), static_cast<size_t>(n)))
                break;
        }
    } else {
        z_stream zs {};
        if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) {
            unzCloseCurrentFile(zip);
            return Unpacked::Corrupt;
        }
        bool ended = false;
        while (result == Unpacked::Ok && !ended) {
            int n = unzReadCurrentFile(zip, in.data(), static_cast<unsigned>(in.size()));
            if (n <= 0) {
                result = Unpacked::Corrupt; // unreadable, or the data ends before the stream does
                break;
            }
            zs.next_in = in.data();
            zs.avail_in = static_cast<uInt>(n);
            do {
                zs.next_out = out.data();
                zs.avail_out = static_cast<uInt>(out.size());
                int z = inflate(&zs, Z_NO_FLUSH);
                if (z != Z_OK && z != Z_STREAM_END && z != Z_BUF_ERROR) {
                    result = Unpacked::Corrupt;
                    break;
                }
                if (!emit(out.data(), out.size() - zs.avail_out))
                    break;
                if (z == Z_STREAM_END)
                    ended = true;
                else if (z == Z_BUF_ERROR && zs.avail_out != 0)
                    break; // needs more input
            } while (zs.avail_out == 0 && !ended);
        }
        inflateEnd(&zs);
    }
    int closed = unzCloseCurrentFile(zip); // UNZ_CRCERROR for stored data that fails its CRC
    if (result == Unpacked::Ok && (closed != UNZ_OK || total != info.uncompressed_size || crc != info.crc))
        result = Unpacked::Corrupt;
    return result;
}

// Makes every folder of `relFolder` below `root` (or, without `create`, only
// checks that they exist); false when one of them is missing or is in the
// way as a file or a symbolic link. `made` remembers folders checked.
bool MakeRealFolders(IFileSystem& fs, const std::string& root, std::string_view relFolder,
                     std::set<std::string>& made, bool create = true)
{
    size_t pos = 0;
    while (pos < relFolder.size()) {
        size_t slash = relFolder.find('/', pos);
        if (slash == std::string_view::npos)
            slash = relFolder.size();
        std::string path = JoinPath(root, relFolder.substr(0, slash));
        pos = slash + 1;
        if (made.count(path))
            continue;
        FileInfo info;
        if (!fs.Inspect(path, info))
            return false;
        if (info.kind == FileKind::Missing) {
            if (!create || !fs.CreateFolder(path))
                return false;
        } else if (info.kind != FileKind::Folder) {
            return false;
        }
        made.insert(path);
    }
    return true;
}

std::string_view ParentOf(std::string_view relPath)
{
    size_t slash = relPath.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : relPath.substr(0, slash);
}

// An archive of no entries at all: only the end record. The zip reader
// refuses to open one, but it is empty rather than corrupt.
bool IsArchiveWithoutEntries(IFileSystem& fs, const std::string& path)
{
    constexpr int64_t kEndRecordSize = 22;
    FileStamp stamp;
    std::string bytes;
    if (!fs.Stat(path, stamp) || stamp.size < kEndRecordSize || stamp.size > kEndRecordSize + 0xFFFF ||
        !fs.ReadFile(path, bytes) || bytes.compare(0, 4, "PK\x05\x06") != 0)
        return false;
    // Disk numbers and entry counts are all zero.
    return bytes.find_first_not_of('\0', 4) >= 12;
}

// Makes the staged files at `paths` durable: one by one when they are few,
// else everything of the file system that holds `staging` at once.
bool FlushStagedFiles(IFileSystem& fs, const std::vector<std::string>& paths, const std::string& staging)
{
    constexpr size_t kFewFiles = 64;
    if (paths.size() > kFewFiles)
        return fs.FlushFileSystemOf(staging);
    for (const std::string& path : paths) {
        std::unique_ptr<IFileHandle> file = fs.OpenFile(path, FileOpen::Read);
        if (!file || !file->FlushData())
            return false;
    }
    return true;
}

class CStagingFolder {
public:
    // A hidden folder named as temporary files are, so that the next start
    // removes it when a restore was killed before it could.
    // Made through `fs`, which must outlive it; empty Path() and fs.LastError() when it cannot be made.
    CStagingFolder(IFileSystem& fs, const std::string& storage) : m_fs(fs)
    {
        for (int attempt = 0; attempt < 8; ++attempt) {
            std::string path = TemporaryNameFor(JoinPath(storage, "restore"));
            if (m_fs.CreatePrivateFolder(path)) {
                m_path = std::move(path);
                return;
            }
            FileInfo info;
            if (!m_fs.Inspect(path, info) || info.kind == FileKind::Missing)
                return; // not a name taken by another
        }
    }
    ~CStagingFolder()
    {
        if (!m_path.empty())
            (void)m_fs.RemoveTree(m_path);
    }
    CStagingFolder(const CStagingFolder&) = delete;
    CStagingFolder& operator=(const CStagingFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    IFileSystem& m_fs;
    std::string m_path;
};

class CZipReader {
public:
    // Reads through `fs`, which must outlive it.
    CZipReader(IFileSystem& fs, const std::string& path)
    {
        zlib_filefunc64_def io = PositionalReadFunctions(fs);
        m_zip = unzOpen2_64(path.c_str(), &io);
    }
    ~CZipReader() { Close(); }
    CZipReader(const CZipReader&) = delete;
    CZipReader& operator=(const CZipReader&) = delete;
    unzFile Get() const { return m_zip; }
    void Close()
    {
        if (m_zip)
            unzClose(m_zip);
        m_zip = nullptr;
    }

private:
    unzFile m_zip = nullptr;
};

} // namespace

std::optional<std::string> ConfinedEntryPath(std::string_view name)
{
    if (name.empty() || name.find('\0') != std::string_view::npos || name.front() == '/' || name.front() == '\\')
        return std::nullopt;
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.size() >= 2 && isLetter(name[0]) && name[1] == ':')
        return std::nullopt;
    std::string path;
    size_t pos = 0;
    while (pos <= name.size()) {
        size_t end = name.find_first_of("/\\", pos);
        if (end == std::string_view::npos)
            end = name.size();
        std::string_view part = name.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return std::nullopt;
        if (!path.empty())
            path += '/';
        path += part;
    }
    return path;
}

CRestoreResult RestoreStorageFolder(const std::string& storageFolder, const std::string& archivePath,
                                    IBackupProgress& progress)
{
    return RestoreStorageFolder(storageFolder, archivePath, progress, DefaultFileSystem());
}

CRestoreResult RestoreStorageFolder(const std::string& storageFolder, const std::string& archivePath,
                                    IBackupProgress& progress, IFileSystem& fs)
{
    CRestoreResult result;
    const std::string storage = AbsolutePath(storageFolder);
    const std::string archive = AbsolutePath(archivePath);

    CZipReader reader(fs, archive);
    unzFile zip = reader.Get();
    unz_global_info64 global {};
    if (!zip && IsArchiveWithoutEntries(fs, archive)) {
        result.status = RestoreStatus::EmptyArchive;
        return result;
    }
    if (!zip || unzGetGlobalInfo64(zip, &global) != UNZ_OK || global.number_entry > INT_MAX)
        return result; // CorruptArchive
    if (global.number_entry == 0) {
        result.status = RestoreStatus::EmptyArchive;
        return result;
    }

    // Every entry's name and kind first: an archive that cannot be listed, or
    // that holds entries no reader here can check, is refused whole.
    // The lists grow as entries are found: the count is the archive's own
    // claim, and a few bytes can claim billions.
    const int count = static_cast<int>(global.number_entry);
    std::vector<EntryPlan> plans;
    std::vector<unz_file_info64> infos;
    plans.reserve(std::min<size_t>(static_cast<size_t>(count), 4096));
    infos.reserve(plans.capacity());
    for (int i = 0; i < count; ++i) {
        if ((i == 0 ? unzGoToFirstFile(zip) : unzGoToNextFile(zip)) != UNZ_OK)
            return result;
        unz_file_info64& info = infos.emplace_back();
        if (!ReadEntryPlan(zip, plans.emplace_back(), info))
            return result;
        if ((info.flag & kEncryptedFlag) || (info.compression_method != 0 && info.compression_method != Z_DEFLATED))
            return result;
    }

    CStagingFolder staging(fs, storage);
    if (staging.Path().empty()) {
        result.status = RestoreStatus::Failed;
        result.reason = fs.LastError();
        return result;
    }

    // Unpack and check every entry; what differs from the store goes into
    // the staging folder.
    struct Outcome {
        bool unchanged = false;
        bool replaces = false; // a file of the store is there
        int64_t mtime = 0;
    };
    std::unordered_map<std::string, Outcome> outcomes;
    std::vector<std::string> order, folders;
    std::set<std::string> stagingFolders, storeFolders, unstageable;
    std::vector<unsigned char> in(kBufferSize), out(kBufferSize);
    for (int i = 0; i < count; ++i) {
        const EntryPlan& plan = plans[static_cast<size_t>(i)];
        const unz_file_info64& info = infos[static_cast<size_t>(i)];
        if ((i == 0 ? unzGoToFirstFile(zip) : unzGoToNextFile(zip)) != UNZ_OK)
            return result;
        progress.OnFile(plan.name, i, count);

        CEntryOutput output(fs); // discards unless told otherwise: every entry is checked
        const bool isFile = plan.relPath && !plan.folder && !plan.relPath->empty() &&
                            *plan.relPath != CStoreLock::kFileName && *plan.relPath != kRestoreJournalName;
        bool replaces = false;
        // The lock file is held open, not replaced; a journal is the store's own.
        if (!plan.relPath || *plan.relPath == CStoreLock::kFileName || *plan.relPath == kRestoreJournalName)
            result.refused.push_back(plan.name);
        else if (plan.folder && !plan.relPath->empty())
            folders.push_back(*plan.relPath);
        else if (isFile) {
            const std::string& rel = *plan.relPath;
            const std::string staged = JoinPath(staging.Path(), rel);
            const std::string dest = JoinPath(storage, rel);
            FileInfo there;
            bool ready = MakeRealFolders(fs, staging.Path(), ParentOf(rel), stagingFolders);
            replaces = MakeRealFolders(fs, storage, ParentOf(rel), storeFolders, false) && fs.Inspect(dest, there) &&
                       there.kind != FileKind::Missing;
            if (ready && !outcomes.count(rel) && replaces && there.kind == FileKind::File &&
                static_cast<ZPOS64_T>(there.size) == info.uncompressed_size)
                ready = output.CompareWith(dest, staged) || output.Stage(staged);
            else if (ready)
                ready = output.Stage(staged);
            if (!ready)
                unstageable.insert(plan.name);
        }
        Unpacked unpacked = UnpackEntry(zip, info, output, in, out);
        if (unpacked == Unpacked::Ok && !output.Finish(plan.mtime))
            unpacked = Unpacked::WriteFailed;
        if (unpacked == Unpacked::Corrupt)
            return result;
        if (unpacked == Unpacked::WriteFailed) {
            result.status = RestoreStatus::Failed;
            result.reason = fs.LastError();
            return result;
        }
        if (isFile && output.StageFailed())
            unstageable.insert(plan.name);
        else if (isFile && !unstageable.count(plan.name)) {
            if (!outcomes.count(*plan.relPath))
                order.push_back(*plan.relPath);
            outcomes[*plan.relPath] = {output.Unchanged(), replaces, plan.mtime};
        }
    }
    reader.Close();
    result.notWritten.assign(unstageable.begin(), unstageable.end());

    // Every entry passed: from here on the storage folder changes. Staged
    // files reach the disk before they replace a file of the store, so that
    // a crash leaves each file old or new, never empty.
    std::vector<std::string> replacing;
    for (const auto& [rel, o] : outcomes)
        if (!o.unchanged && o.replaces)
            replacing.push_back(JoinPath(staging.Path(), rel));
    if (!FlushStagedFiles(fs, replacing, staging.Path())) {
        result.status = RestoreStatus::Failed;
        result.reason = fs.LastError();
        return result;
    }
    // The journal of the move, on the disk before the first file moves: a
    // restore stopped half-way is finished at the next start.
    std::vector<std::string> moving;
    for (const std::string& rel : order)
        if (!outcomes[rel].unchanged)
            moving.push_back(rel);
    CRestoreJournal journal;
    if (!journal.Write(fs, storage, staging.Path(), moving)) {
        result.status = RestoreStatus::Failed;
        result.reason = fs.LastError();
        return result;
    }
    for (const std::string& folder : folders)
        MakeRealFolders(fs, storage, folder, storeFolders);
    std::vector<std::string> unmoved = MoveStagedTree(staging.Path(), storage, fs);
    journal.Remove(fs, storage);
    for (const std::string& rel : order) {
        const Outcome& o = outcomes[rel];
        if (o.unchanged)
            (void)fs.SetModifiedTime(JoinPath(storage, rel), {o.mtime, 0});
    }
    result.restored = static_cast<int>(outcomes.size() - unmoved.size());
    result.notWritten.insert(result.notWritten.end(), unmoved.begin(), unmoved.end());
    result.status = RestoreStatus::Completed;
    return result;
}

BackupMessages DescribeRestoreResult(const CRestoreResult& r)
{
    switch (r.status) {
    case RestoreStatus::Completed: {
        if (r.refused.empty() && r.notWritten.empty())
            return {{"Restore completed successfully!", "Message", MsgIcon::Information}};
        std::string text = "Restore completed, but some entries of the backup were not restored.";
        if (!r.refused.empty())
            text += "\n\nNames that lead outside the storage folder or are links (never written):\n" +
                    ListNamesForMessage(r.refused);
        if (!r.notWritten.empty())
            text += "\n\nFiles that could not be written:\n" + ListNamesForMessage(r.notWritten);
        return {{text, "Message", MsgIcon::Warning}};
    }
    case RestoreStatus::CorruptArchive:
        return {{"Unable to open backup file\n\nZip file may be corrupt", "Message", MsgIcon::Information}};
    case RestoreStatus::EmptyArchive:
        return {{"Backup file appears to be empty", "Message", MsgIcon::Information}};
    case RestoreStatus::Failed:
        return {{"Unable to restore the backup, nothing was changed\n\n" + r.reason, "Message", MsgIcon::Error}};
    }
    return {};
}
