// backup, restore, recover, undelete, purge, purge-files.
#include <CLI/CLI.hpp>
#include <chrono>
#include <clocale>
#include <iostream>
#include <unistd.h>

#include "backup/BackupArchive.h"
#include "backup/BackupName.h"
#include "backup/RestoreArchive.h"
#include "cli/CliContext.h"
#include "platform/FileSystem.h"
#include "store/DeletedNotes.h"

namespace {

// A one-line progress bar on stderr, drawn only when stderr is a terminal.
class CTerminalProgress : public IBackupProgress {
public:
    // Drawing is decided once: when stderr is redirected, every OnFile call returns at once.
    CTerminalProgress() : m_enabled(::isatty(STDERR_FILENO) == 1) {}
    // "\r\033[K" returns to column 0 and erases the line, so later messages do not start after a
    // half-drawn bar.
    ~CTerminalProgress() override
    {
        if (m_drawn)
            std::cerr << "\r\033[K" << std::flush;
    }
    CTerminalProgress(const CTerminalProgress&) = delete;
    CTerminalProgress& operator=(const CTerminalProgress&) = delete;

    // Redraws at most every 100 ms, but the first call and the last file (index + 1 == count)
    // always draw, so the bar ends full. Example: index 9 of count 20 gives filled = 10 * 30 / 20
    // = 15 hashes. count <= 0 is skipped, so the division below never divides by zero.
    void OnFile(const std::string& name, int index, int count) override
    {
        if (!m_enabled || count <= 0)
            return;
        auto now = std::chrono::steady_clock::now();
        if (m_drawn && index + 1 < count && now - m_last < std::chrono::milliseconds(100))
            return;
        m_last = now;
        m_drawn = true;
        constexpr int kWidth = 30;
        // Widened to int64_t so that (index + 1) * kWidth cannot overflow int for huge counts.
        int filled = static_cast<int>(static_cast<int64_t>(index + 1) * kWidth / count);
        std::string line = "\r[" + std::string(static_cast<size_t>(filled), '#') +
                           std::string(static_cast<size_t>(kWidth - filled), ' ') + "] " + std::to_string(index + 1) +
                           "/" + std::to_string(count) + " " + name.substr(0, 60);
        std::cerr << line << "\033[K" << std::flush;
    }

private:
    // m_drawn tells the destructor whether there is a bar to erase; m_last is the time of the
    // latest redraw, used for the 100 ms throttle.
    bool m_enabled;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_last;
};

// Prints the messages of an operation: on stdout when it went well, on stderr otherwise.
void PrintMessages(const BackupMessages& messages, bool ok)
{
    for (const CBackupMessage& m : messages)
        (ok ? std::cout : std::cerr) << m.text << '\n';
}

// Returns ExitOk, which is 0, when allowed. That is why callers write `if (int rc =
// RequireYes(...)) return rc;`. Without --yes, the command exits with ExitUsage before the store
// is touched.
int RequireYes(bool yes, const std::string& what)
{
    return yes ? int(ExitOk) : CliFail(ExitUsage, what + " cannot be undone; add --yes to go ahead");
}

// The deleted notes named by `ids`, or the exit status for the first id that names none.
int FindDeletedNotes(CNoteDatabase& db, const std::vector<NoteId>& ids, std::vector<const CNoteRecord*>& notes)
{
    // Each id is searched linearly among the deleted notes. A repeated id adds its note only once.
    // On the first unknown id, `notes` may already hold earlier matches; every caller then returns
    // without using it.
    const std::vector<const CNoteRecord*> deleted = DeletedNotes(db);
    for (NoteId id : ids) {
        auto it = std::find_if(deleted.begin(), deleted.end(), [id](const CNoteRecord* n) { return n->m_noteId == id; });
        if (it == deleted.end())
            return CliFail(ExitNotFound, "no deleted note with NoteId " + std::to_string(id));
        if (std::find(notes.begin(), notes.end(), *it) == notes.end())
            notes.push_back(*it);
    }
    return ExitOk;
}

// A purge that stopped at pages it could not read: each on a line of its own.
int FailUnreadPages(const CPurgeResult& result)
{
    // Every unread page is listed on stderr before the single failure line; the exit status is
    // ExitFailed.
    for (const std::string& page : result.unreadPages)
        std::cerr << "quillnote-cli: unable to read " << page << '\n';
    return CliFail(ExitFailed, "a live note's page could not be read and may use any file of the bin folder, so "
                               "nothing was deleted");
}

// Backup only reads, so it loads without the lock. Missing html or bin folders pass the link
// check. An empty --to takes the default path, an existing folder gets the default name inside it,
// and any other value is used as the archive path itself.
int RunBackup(CliContext& ctx, const std::string& to)
{
    std::setlocale(LC_TIME, ""); // the stamp follows the user's date format
    CNoteDatabase& db = ctx.LoadStore();
    if (!RefuseLinkedFolders(db, true))
        return ExitFailed;
    const int64_t now = db.Clock().Now();
    std::string archive = to.empty() ? DefaultBackupArchivePath(now)
                          : db.FileSystem().IsFolder(to) ? BackupArchivePath(to, now)
                                                         : to;
    CBackupResult result;
    {
        // The block ends the progress object, and so erases the bar, before the path or the
        // messages are printed.
        CTerminalProgress progress;
        result = BackupStorageFolder(db.StorageFolder(), archive, progress);
    }
    if (result.status == BackupStatus::Succeeded) {
        std::cout << result.archivePath << '\n';
        return ExitOk;
    }
    PrintMessages(DescribeBackupResult(result), false);
    return ExitFailed;
}

// The lock is taken before loading, so that the files being replaced are the ones on disk. A store
// already left part old and part new by a restore is refused.
int RunRestore(CliContext& ctx, const std::string& archive)
{
    if (!ctx.LockStore())
        return ExitFailed;
    CNoteDatabase& db = ctx.LoadStore();
    if (!RefusePendingRestore(db))
        return ExitFailed;
    CRestoreResult result;
    {
        CTerminalProgress progress;
        result = RestoreStorageFolder(db.StorageFolder(), archive, progress);
    }
    if (result.status == RestoreStatus::Completed) {
        // The store is now the archive's: what counts is whether that loads.
        ctx.loadFailed = !db.Load();
        if (ctx.loadFailed)
            return CliFail(ExitFailed, "the restored note database " + db.DatabasePath() + " could not be opened");
    }
    // Success means completed with nothing refused and nothing left unwritten; only then do the
    // messages go to stdout.
    bool ok = result.status == RestoreStatus::Completed && result.refused.empty() && result.notWritten.empty();
    PrintMessages(DescribeRestoreResult(result), ok);
    if (ok)
        return ExitOk;
    // Some files of the archive are in place: not the same as nothing changed.
    return result.status == RestoreStatus::Completed && result.restored > 0 ? ExitPartial : ExitFailed;
}

} // namespace

// Every destructive command checks --yes inside its run closure, not at parse time, so a missing
// flag comes back as ExitUsage from run.
void RegisterBackupCommands(CLI::App& app, CliContext& ctx)
{
    auto to = std::make_shared<std::string>();
    CLI::App* backup = app.add_subcommand("backup", "Write the storage folder into a zip archive; prints its path");
    backup->add_option("--to", *to, "Archive path, or a folder for the default name (default: the desktop)")
        ->type_name("PATH");
    backup->callback([&ctx, to] { ctx.run = [&ctx, to] { return RunBackup(ctx, *to); }; });

    auto archive = std::make_shared<std::string>();
    auto restoreYes = std::make_shared<bool>(false);
    CLI::App* restore = app.add_subcommand("restore", "Replace the store's files with those of a backup archive");
    restore->add_option("ARCHIVE", *archive, "The zip archive")->required();
    restore->add_flag("--yes", *restoreYes, "Replace the notes (required)");
    restore->callback([&ctx, archive, restoreYes] {
        ctx.run = [&ctx, archive, restoreYes] {
            if (int rc = RequireYes(*restoreYes, "A restore"))
                return rc;
            return RunRestore(ctx, *archive);
        };
    });

    auto recoverYes = std::make_shared<bool>(false);
    CLI::App* recover = app.add_subcommand("recover", "Rebuild the note database from the note files");
    recover->add_flag("--yes", *recoverYes, "Lose order, titles, heights, tags and reminders (required)");
    recover->callback([&ctx, recoverYes] {
        ctx.run = [&ctx, recoverYes] {
            if (int rc = RequireYes(*recoverYes, "A recovery"))
                return rc;
            if (!ctx.LockStore())
                return int(ExitFailed);
            // Not LoadStoreToChange: a database that cannot be read is what a recovery is for.
            CNoteDatabase& db = ctx.LoadStore();
            // Without missingIsFine, html or bin folders that do not exist are refused as well.
            if (!RefusePendingRestore(db) || !RefuseLinkedFolders(db))
                return int(ExitFailed);
            if (!db.RecoverNotes())
                return CliFail(ExitFailed, "the notes could not be recovered: " + db.LastFailure());
            ctx.loadFailed = false; // the database that could not be read has been rebuilt
            // The number of notes in the rebuilt database is the command's only output.
            std::cout << db.TotalCount() << '\n';
            return int(ExitOk);
        };
    });

    auto undeleteIds = std::make_shared<std::vector<NoteId>>();
    CLI::App* undelete = app.add_subcommand("undelete", "Bring deleted notes back (they are listed under Search)");
    undelete->add_option("ID", *undeleteIds, "NoteIds of deleted notes")->required();
    undelete->callback([&ctx, undeleteIds] {
        ctx.run = [&ctx, undeleteIds] {
            // LoadStoreToChange returns null when the database could not be read fully; undeleting
            // from a partial store is refused.
            CNoteDatabase* store = ctx.LoadStoreToChange();
            if (!store)
                return int(ExitFailed);
            CNoteDatabase& db = *store;
            std::vector<const CNoteRecord*> notes;
            if (int rc = FindDeletedNotes(db, *undeleteIds, notes))
                return rc;
            // Every id was checked before this call, so a failure here comes only from writing the
            // database.
            if (!UndeleteNotes(db, notes))
                return CliFail(ExitFailed, "the note database could not be written: " + db.LastFailure());
            return int(ExitOk);
        };
    });

    auto purgeIds = std::make_shared<std::vector<NoteId>>();
    auto purgeYes = std::make_shared<bool>(false);
    CLI::App* purge = app.add_subcommand("purge", "Delete deleted notes for good, with their files");
    purge->add_option("ID", *purgeIds, "NoteIds of deleted notes")->required();
    purge->add_flag("--yes", *purgeYes, "Permanently delete notes, and all embedded files (required)");
    purge->callback([&ctx, purgeIds, purgeYes] {
        ctx.run = [&ctx, purgeIds, purgeYes] {
            if (int rc = RequireYes(*purgeYes, "A purge"))
                return rc;
            CNoteDatabase* store = ctx.LoadStoreToChange();
            if (!store)
                return int(ExitFailed);
            CNoteDatabase& db = *store;
            std::vector<const CNoteRecord*> notes;
            if (int rc = FindDeletedNotes(db, *purgeIds, notes))
                return rc;
            const CPurgeResult result = PurgeNotes(db, notes);
            // DatabaseNotWritten gets its own message; any other failed result is reported as
            // pages that could not be read.
            if (result.status == CPurgeResult::Status::DatabaseNotWritten)
                return CliFail(ExitFailed,
                               "the note database could not be written, so no file was deleted: " + db.LastFailure());
            if (!result)
                return FailUnreadPages(result);
            return int(ExitOk);
        };
    });

    auto filesYes = std::make_shared<bool>(false);
    CLI::App* purgeFiles =
        app.add_subcommand("purge-files", "Delete the bin folder's files that no live note uses; prints their names");
    purgeFiles->add_flag("--yes", *filesYes, "Delete them (required)");
    purgeFiles->callback([&ctx, filesYes] {
        ctx.run = [&ctx, filesYes] {
            if (int rc = RequireYes(*filesYes, "A file purge"))
                return rc;
            CNoteDatabase* store = ctx.LoadStoreToChange();
            if (!store)
                return int(ExitFailed);
            CNoteDatabase& db = *store;
            // Only the bin files that CollectBinFiles finds unused by live notes are deleted; the
            // names printed are those actually removed.
            const CPurgeResult result = PurgeBinFiles(db, CollectBinFiles(db));
            if (!result)
                return FailUnreadPages(result);
            for (const std::string& name : result.removedBinFiles)
                std::cout << EscapeControls(name) << '\n'; // a name is anyone's: no terminal escapes
            return int(ExitOk);
        };
    });
}
