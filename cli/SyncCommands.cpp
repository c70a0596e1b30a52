// conflicts, merge.
#include <CLI/CLI.hpp>
#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>

#include "cli/CliContext.h"
#include "cli/JsonOut.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "reminders/AlarmList.h"
#include "sync/ConflictMerge.h"

namespace {

// The noteId key appears only for a nonzero id; the text form of conflicts never prints it.
nlohmann::json CopyJson(const CConflictCopy& c)
{
    nlohmann::json j = {{"path", c.path},
                        {"original", c.originalPath},
                        {"kind", ConflictKindName(c.kind)},
                        {"tool", SyncToolName(c.naming.tool)},
                        {"device", c.naming.device},
                        {"when", c.When()}};
    if (c.noteId != 0)
        j["noteId"] = c.noteId;
    return j;
}

int RunConflicts(CliContext& ctx, bool json)
{
    CNoteDatabase& db = ctx.LoadStore();
    const std::vector<CConflictCopy> copies =
        FindConflictCopies(db.FileSystem(), db.StorageFolder(), CAlarmList::kFileName);
    for (const CConflictCopy& c : copies) {
        if (json)
            std::cout << JsonLine(CopyJson(c)) << '\n';
        else
            std::cout << ConflictKindName(c.kind) << "  " << SyncToolName(c.naming.tool) << "  "
                      << (c.naming.device.empty() ? "-" : EscapeControls(c.naming.device)) << "  " << c.When()
                      << "  " << EscapeControls(c.path) << '\n';
    }
    // Finding copies gives ExitNotFound, the status the help calls 1, so a script can test for
    // copies by status alone.
    return copies.empty() ? ExitOk : ExitNotFound;
}

int RunMerge(CliContext& ctx, bool json)
{
    // The copies are read while the store loads: nothing but the tool that
    // made them writes them, so they need no lock.
    const std::string folder = ctx.StoreFolder();
    // The copies are found and read with the default file system and clock, not the store's
    // services, since no store exists yet at this point.
    CConflictMerge merge(DefaultFileSystem(), DefaultClock(), folder,
                         FindConflictCopies(DefaultFileSystem(), folder, CAlarmList::kFileName));
    // The result of Read is discarded here; Apply works from whatever it read.
    std::thread reading([&merge] { (void)merge.Read(); });
    CNoteDatabase* store = ctx.LoadStoreToChange();
    // The join comes before the null check: returning while the thread is still joinable would end
    // the process through std::terminate.
    reading.join();
    if (!store)
        return ExitFailed;
    // ctx.alarms is set by InstallReminders during LoadStore, which has succeeded here because the
    // store is non-null.
    const CMergeReport r = merge.Apply(*store, static_cast<CAlarmList&>(*ctx.alarms));
    if (json) {
        nlohmann::json notes = nlohmann::json::array();
        for (const CConflictNote& n : r.conflictNotes)
            notes.push_back({{"noteId", n.id}, {"from", n.from}, {"title", n.title}});
        std::cout << JsonLine({{"notesAdded", r.notesAdded},
                               {"notesUpdated", r.notesUpdated},
                               {"notesRevived", r.notesRevived},
                               {"tagsAdded", r.tagsAdded},
                               {"tagsRenumbered", r.tagsRenumbered},
                               {"tabsAdded", r.tabsAdded},
                               {"tabsExtended", r.tabsExtended},
                               {"remindersAdded", r.remindersAdded},
                               {"remindersUpdated", r.remindersUpdated},
                               {"conflictNotes", notes},
                               {"merged", r.merged},
                               {"movedTo", r.movedTo},
                               {"failures", r.failures},
                               {"storeChanged", r.storeChanged}})
                  << '\n';
    } else {
        std::cout << "notes added: " << r.notesAdded << "  updated: " << r.notesUpdated
                  << "  revived: " << r.notesRevived << '\n'
                  << "tags added: " << r.tagsAdded << "  renumbered: " << r.tagsRenumbered
                  << "  tabs added: " << r.tabsAdded << "  extended: " << r.tabsExtended << '\n'
                  << "reminders added: " << r.remindersAdded << "  updated: " << r.remindersUpdated << '\n';
        for (const CConflictNote& n : r.conflictNotes)
            std::cout << "conflict note " << n.id << " (from " << n.from << "): " << EscapeControls(n.title) << '\n';
        // movedTo[i] is printed as the place merged[i] went, so the two lists are read by the same
        // index.
        for (size_t i = 0; i < r.merged.size(); ++i)
            std::cout << "moved " << EscapeControls(r.merged[i]) << " to " << EscapeControls(r.movedTo[i]) << '\n';
    }
    // Failures go to stderr in both modes; the JSON object carries them as well.
    for (const std::string& f : r.failures)
        std::cerr << "quillnote-cli: not merged: " << EscapeControls(f) << '\n';
    // A single unmerged copy makes the whole command fail, even when other copies were merged.
    return r.failures.empty() ? ExitOk : ExitFailed;
}

} // namespace

void RegisterSyncCommands(CLI::App& app, CliContext& ctx)
{
    auto json = std::make_shared<bool>(false);
    CLI::App* conflicts = app.add_subcommand(
        "conflicts", "The conflict copies synchronising tools left in the store (status 1: there are some)");
    conflicts->add_flag("--json", *json, "One JSON object per copy");
    conflicts->callback([&ctx, json] { ctx.run = [&ctx, json] { return RunConflicts(ctx, *json); }; });

    auto mergeJson = std::make_shared<bool>(false);
    CLI::App* merge = app.add_subcommand(
        "merge", "Merge the conflict copies into the store and move them into its conflicts folder");
    merge->add_flag("--json", *mergeJson, "One JSON object");
    merge->callback([&ctx, mergeJson] { ctx.run = [&ctx, mergeJson] { return RunMerge(ctx, *mergeJson); }; });
}
