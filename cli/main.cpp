// quillnote-cli: the note store from the command line, for scripts, tests and benchmarks.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>

#include "cli/CliContext.h"
#include "platform/FileSystem.h"
#include "platform/StorageEnvironment.h"
#include "reminders/AlarmList.h"
#include "store/DeletedNotes.h"

// No one can answer a prompt here, so Yes/No boxes get No and every other box gets Cancel,
// declining whatever the store asks.
MsgResult CStderrMessages::ShowMessage(const std::string& text, const std::string& caption, MsgButtons buttons, MsgIcon)
{
    std::cerr << caption << ": " << text << '\n';
    return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgResult::No : MsgResult::Cancel;
}

// Returning the status lets a command report and exit in one statement.
int CliFail(int status, const std::string& message)
{
    std::cerr << "quillnote-cli: " << message << '\n';
    return status;
}

// Loads at most once: a later call returns the same database even if the first load failed, so
// callers must check loadFailed.
CNoteDatabase& CliContext::LoadStore()
{
    if (db)
        return *db;
    if (now)
        clock = std::make_unique<CFixedClock>(*now);
    else
        clock = std::make_unique<CSystemClock>();
    // This has to come before the services are filled, since services.alarms takes the pointer it
    // sets.
    InstallReminders(*this);
    CStoreServices services;
    services.clock = clock.get();
    services.messages = &messages;
    services.alarms = alarms.get();
    db = std::make_unique<CNoteDatabase>(services);
    if (!storeDir.empty())
        db->SetFixedStorageFolder(storeDir);
    // A command that has not taken the store's lock only reads: it writes
    // nothing in the store, not even the copies of the last start, which
    // belong to the window's start and to the commands that change the notes.
    ReadOnly(!lock.Held());
    // Writes are refused before Load runs, so a command without the lock cannot write during the
    // load either.
    loadFailed = !db->Load();
    // The specific missing-database messages take precedence; the general read failure is printed
    // only when neither applies.
    if (db->Start() == StoreStart::MissingWithCopy)
        std::cerr << "quillnote-cli: the note database " << db->DatabasePath() << " is missing, but "
                  << db->DatabasePath() << ".sav holds the notes as they were at the last start; no change is made "
                  << "until the database is back: copy that file to " << db->DatabasePath()
                  << ", or run `recover --yes` to rebuild it from the note files (without titles, tags or "
                  << "priorities)\n";
    else if (db->Start() == StoreStart::MissingWithNoteFiles)
        std::cerr << "quillnote-cli: the note database " << db->DatabasePath() << " is missing, but "
                  << db->HtmlFolder() << " holds note pages; no change is made until it is rebuilt from them "
                  << "with `recover --yes` (without titles, tags or priorities)\n";
    else if (loadFailed)
        std::cerr << "quillnote-cli: the note database could not be read: " << db->LastFailure() << '\n';
    return *db;
}

// A database built with no services is used only to find the folder a load would use, without
// loading anything.
std::string CliContext::StoreFolder() const
{
    CStoreServices none;
    CNoteDatabase probe(none);
    if (!storeDir.empty())
        probe.SetFixedStorageFolder(storeDir);
    return probe.FolderToLoad();
}

bool CliContext::LockStore()
{
    const std::string folder = StoreFolder();
    // The wait is converted to milliseconds, so --wait 2.5 waits 2500 ms.
    if (lock.Acquire(folder, "quillnote-cli", static_cast<int>(lockWaitSeconds * 1000))) {
        // What an earlier load read may have changed on disk meanwhile.
        if (db) {
            ReadOnly(false);
            loadFailed = !db->Load();
        }
        return true;
    }
    // When the holder is the notes application itself, the message names it and asks for it to be
    // closed rather than showing the lock's own failure text.
    if (lock.HolderProgram() == CNoteDatabase::kAppName)
        std::cerr << "quillnote-cli: the notes in " << folder << " are open in " << lock.Holder()
                  << "; close it first\n";
    else
        std::cerr << "quillnote-cli: " << lock.LastFailure() << '\n';
    std::cerr << "quillnote-cli: nothing was changed\n";
    return false;
}

void CliContext::ReadOnly(bool readOnly)
{
    const std::string reason = readOnly ? "not written, since a command that only reads changes nothing" : "";
    // The same reason goes to the database and to the alarm list so the two agree on whether they
    // may write.
    db->RefuseWrites(reason);
    if (alarms)
        static_cast<CAlarmList&>(*alarms).RefuseWrites(reason);
}

// When the folders are not real, missingIsFine still lets the store pass if each of the html and
// bin folders is a folder or missing; a folder that cannot be inspected counts as linked.
bool RefuseLinkedFolders(CNoteDatabase& db, bool missingIsFine)
{
    if (StoreFoldersAreReal(db))
        return true;
    if (missingIsFine) {
        bool linked = false;
        for (const std::string& folder : {db.HtmlFolder(), db.BinFolder()}) {
            FileInfo info;
            linked = linked || !db.FileSystem().Inspect(folder, info) ||
                     (info.kind != FileKind::Folder && info.kind != FileKind::Missing);
        }
        if (!linked)
            return true;
    }
    std::cerr << "quillnote-cli: " << db.HtmlFolder() << " or " << db.BinFolder()
              << " is not a real folder (a symbolic link leads out of the store); nothing was changed\n";
    return false;
}

bool RefusePendingRestore(const CNoteDatabase& db)
{
    if (db.RestorePending().empty())
        return true;
    std::cerr << "quillnote-cli: " << db.RestorePending() << "; nothing was changed\n";
    return false;
}

// The order matters: lock first, then load, so the notes checked and changed are the ones on disk
// while the lock is held.
CNoteDatabase* CliContext::LoadStoreToChange()
{
    if (!LockStore())
        return nullptr;
    CNoteDatabase& store = LoadStore();
    if (loadFailed) {
        std::cerr << "quillnote-cli: nothing was changed\n";
        return nullptr;
    }
    if (!RefusePendingRestore(store) || !RefuseLinkedFolders(store))
        return nullptr;
    return &store;
}

int main(int argc, char** argv)
{
    PinLocalTimeZone();
    CliContext ctx;
    CLI::App app{"Quillnote notes organiser: the note store from the command line"};
    // Exactly one subcommand must be given; parsing fails otherwise.
    app.require_subcommand(1);
    app.option_defaults()->always_capture_default();
    app.add_option("--store", ctx.storeDir, "Use DIR as the storage folder, skipping the location rules")
        ->type_name("DIR");
    // Without --now the system clock is used when the store loads.
    app.add_option("--now", ctx.now, "The clock for everything the command does (seconds since 1970)")
        ->type_name("EPOCH");
    app.add_option("--wait", ctx.lockWaitSeconds,
                   "Seconds a command that changes the store waits while another process changes it")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.0, 3600.0));

    RegisterStoreCommands(app, ctx);
    RegisterAlarmCommands(app, ctx);
    RegisterBackupCommands(app, ctx);
    RegisterSearchCommands(app, ctx);
    RegisterThumbnailCommands(app, ctx);
    RegisterSyncCommands(app, ctx);
    RegisterExchangeCommands(app, ctx);

    try {
        // A successful parse runs the chosen subcommand's callback, which fills ctx.run.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "quillnote-cli: " << e.what() << '\n';
        return ExitUsage;
    }
    if (!ctx.run)
        return CliFail(ExitUsage, "no command given");
    int status = ctx.run();
    // A command that went on without the note database did not succeed.
    if (status == ExitOk && ctx.loadFailed)
        status = ExitFailed;
#if !defined(QN_CHECKS_LEAKS)
    // The records of a large store take a while to free one by one, and the
    // system takes the memory back at once: the process ends here, its output
    // flushed and the store's lock let go.
    std::cout.flush();
    std::cerr.flush();
    ctx.lock.Release();
    // _Exit skips destructors and atexit handlers, which is why both streams are flushed and the
    // lock released just before.
    std::_Exit(status);
#endif
    return status;
}
