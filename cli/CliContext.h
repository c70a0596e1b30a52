#pragma once
#include "platform/TextCodec.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/StoreLock.h"
#include "platform/UserMessages.h"
#include "store/AlarmRecord.h"
#include "store/NoteDatabase.h"

namespace CLI {
class App;
}

// Exit statuses of quillnote-cli.
// ExitPartial: a restore put some of the archive's files in place and not others.
enum CliExit : int { ExitOk = 0, ExitNotFound = 1, ExitUsage = 2, ExitFailed = 3, ExitPartial = 4 };

// Message boxes of the core, printed on stderr as "Caption: text".
class CStderrMessages : public IUserMessages {
public:
    MsgResult ShowMessage(const std::string& text, const std::string& caption, MsgButtons buttons, MsgIcon icon) override;
};

// What every command shares: the global options, the clock, the store.
struct CliContext {
    std::string storeDir;              // --store
    std::optional<int64_t> now;        // --now
    double lockWaitSeconds = 5;        // --wait
    CStoreLock lock;                   // held by a command that changes the store
    std::unique_ptr<IClock> clock;
    CStderrMessages messages;
    std::unique_ptr<IAlarmStore> alarms; // set by InstallReminders
    std::unique_ptr<CNoteDatabase> db;
    bool loadFailed = false; // the note database could neither be opened nor created

    // The command that was chosen; returns the exit status.
    std::function<int()> run;

    // Builds the store with the options given and loads it as the program
    // does; without the store's lock (LockStore) it only reads, and every
    // write of the store is refused.
    CNoteDatabase& LoadStore();
    // LoadStore for a command that changes the store: null when the note
    // database could not be read, since what was read is not the whole store
    // (a file purge would take every file for unused, a reminder check would
    // use up reminders whose notes it cannot see).
    // It first takes the store's lock (LockStore).
    CNoteDatabase* LoadStoreToChange();
    // Takes the store's lock, waiting --wait seconds for another writer;
    // false, with a message naming the holder printed, when it cannot. Called
    // before LoadStore, so that what is changed is what is on disk.
    bool LockStore();
    // The storage folder the options name, absolute, before anything is read.
    std::string StoreFolder() const;
    // Refuses (or allows again) every write of the store and its reminders.
    void ReadOnly(bool readOnly);
};

// False, with a message printed, when the store's html or bin folder is a
// symbolic link: whatever it leads to is not the store's to change. With
// `missingIsFine`, folders that are not there yet pass (a command that only
// reads makes none).
bool RefuseLinkedFolders(CNoteDatabase& db, bool missingIsFine = false);
// False, with a message printed, when the store is as a restore from a
// backup left it, part old and part new (CNoteDatabase::RestorePending).
bool RefusePendingRestore(const CNoteDatabase& db);

// Prints one line on stderr and returns `status`.
int CliFail(int status, const std::string& message);

// Prints a note as `list` does: one JSON object on a line, or NoteId,
// priority and title.
void PrintNote(const CNoteRecord& note, bool json);

// Each subsystem adds its commands here.
void RegisterStoreCommands(CLI::App& app, CliContext& ctx);
void RegisterAlarmCommands(CLI::App& app, CliContext& ctx);
void RegisterBackupCommands(CLI::App& app, CliContext& ctx);
void RegisterSearchCommands(CLI::App& app, CliContext& ctx);
void RegisterThumbnailCommands(CLI::App& app, CliContext& ctx);
void RegisterSyncCommands(CLI::App& app, CliContext& ctx);
void RegisterExchangeCommands(CLI::App& app, CliContext& ctx);
// Creates the alarm list the store reads while loading (before LoadStore).
void InstallReminders(CliContext& ctx);
