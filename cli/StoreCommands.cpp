// info, list, new, tags, tabs.
#include <CLI/CLI.hpp>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/CliContext.h"
#include "cli/JsonOut.h"

namespace {

// Puts a note's fields into `j`. Listing a hundred thousand notes fills one
// object again and again: building a fresh one for each note took most of the
// time the listing took.
void FillNoteJson(nlohmann::json& j, const CNoteRecord& n)
{
    // Each call assigns every scalar key again, so a reused object takes this note's value in
    // place of the previous note's.
    j["noteId"] = n.m_noteId;
    j["title"] = n.m_title;
    j["fileName"] = n.m_fileName;
    j["height"] = n.m_height;
    j["deleted"] = n.m_deleted;
    j["modified"] = n.m_modified;
    j["reserved"] = n.m_reserved;
    j["collapsed"] = n.m_collapsed;
    j["editable"] = n.m_editable;
    // On the first call the key is null and becomes an array at the first indexed assignment;
    // assigning at index i grows the array to at least i+1 entries.
    nlohmann::json& tags = j["tagIds"];
    for (size_t i = 0; i < n.m_tagIds.size(); ++i)
        tags[i] = n.m_tagIds[i];
    j["priority"] = n.m_priority;
    j["hasAlarm"] = n.m_hasAlarm;
    j["alarmActive"] = n.m_alarmActive;
}

// The four tab choices are kept apart by the excludes calls in RegisterStoreCommands; an empty
// sort means each tab keeps its own order.
struct ListOptions {
    bool all = false, search = false, deleted = false, json = false;
    std::string tab;
    std::optional<int> sort;
};

// Lists one tab's notes, or the deleted notes, and returns ExitOk even when none print; a store
// that failed to load is turned into ExitFailed by main, since loadFailed is not checked here.
int RunList(CliContext& ctx, const ListOptions& o)
{
    CNoteDatabase& db = ctx.LoadStore();
    // Deleted notes come straight from the database in its order, so --sort has no effect on them,
    // and --tab cannot reach here because --deleted excludes it.
    if (o.deleted) {
        for (const CNoteRecord& note : db.Notes())
            if (note.m_deleted)
                PrintNote(note, o.json);
        return ExitOk;
    }
    std::vector<const CNoteRecord*> notes;
    if (!o.tab.empty()) {
        const CTabRecord* tab = db.Tabs().Find(o.tab);
        if (!tab)
            return CliFail(ExitNotFound, "no tab named \"" + o.tab + "\"");
        // An empty sort keeps the tab's own order; a value such as 3 overrides it for this listing
        // only.
        notes = db.GetTabNotes(TabKind::User, tab, o.sort);
    } else {
        // No search is run here: --search prints the Search tab as the loaded store holds it.
        notes = db.GetTabNotes(o.search ? TabKind::Search : TabKind::AllNotes, nullptr, o.sort);
    }
    for (const CNoteRecord* note : notes)
        PrintNote(*note, o.json);
    // Unlike search, an empty listing is still a success.
    return ExitOk;
}

} // namespace


// In JSON mode one static object is filled for every note printed, the reuse FillNoteJson's
// comment explains, so calls must not overlap.
void PrintNote(const CNoteRecord& n, bool json)
{
    if (json) {
        static nlohmann::json j;
        FillNoteJson(j, n);
        std::cout << JsonLine(j) << '\n';
        return;
    }
    // The cast prints the priority as a number even if its type is a character type; control
    // characters in the title are escaped so a title cannot break the one-line-per-note output.
    std::cout << n.m_noteId << "  " << static_cast<int>(n.m_priority) << "  " << (n.m_deleted ? "deleted  " : "")
              << EscapeControls(n.m_title) << '\n';
}

void RegisterStoreCommands(CLI::App& app, CliContext& ctx)
{
    CLI::App* info = app.add_subcommand("info", "Storage folder, file paths and counters");
    // Options live in shared_ptrs because CLI11 writes them while parsing, after
    // RegisterStoreCommands has returned, and the stored lambdas read them later still.
    auto infoJson = std::make_shared<bool>(false);
    info->add_flag("--json", *infoJson, "One JSON object");
    info->callback([&ctx, infoJson] {
        // The parse callback only stores the work in ctx.run; main calls it once parsing has fully
        // succeeded.
        ctx.run = [&ctx, infoJson] {
            CNoteDatabase& db = ctx.LoadStore();
            nlohmann::json j = {{"storageFolder", db.StorageFolder()},
                                {"databasePath", db.DatabasePath()},
                                {"settingsPath", db.SettingsPath()},
                                {"htmlFolder", db.HtmlFolder()},
                                {"binFolder", db.BinFolder()},
                                {"totalCount", db.TotalCount()},
                                {"deletedCount", db.DeletedCount()},
                                {"tabNoteCount", db.TabNoteCount()},
                                {"nextTagId", db.Tags().NextId()}};
            if (*infoJson) {
                std::cout << JsonLine(j) << '\n';
                // Every return of this lambda is an int so its deduced return type stays the same
                // across returns.
                return int(ExitOk);
            }
            std::cout << "storage folder: " << db.StorageFolder() << '\n'
                      << "note database:  " << db.DatabasePath() << '\n'
                      << "settings file:  " << db.SettingsPath() << '\n'
                      << "html folder:    " << db.HtmlFolder() << '\n'
                      << "bin folder:     " << db.BinFolder() << '\n'
                      << "total: " << db.TotalCount() << "  deleted: " << db.DeletedCount()
                      << "  tab: " << db.TabNoteCount() << '\n'
                      << "next tag id: " << db.Tags().NextId() << '\n';
            return int(ExitOk);
        };
    });

    auto lo = std::make_shared<ListOptions>();
    CLI::App* list = app.add_subcommand("list", "The notes of a tab in its order (default: All Notes)");
    auto* all = list->add_flag("--all", lo->all, "All Notes (the default)");
    auto* search = list->add_flag("--search", lo->search, "The Search tab");
    auto* deleted = list->add_flag("--deleted", lo->deleted, "Deleted notes, in database order");
    auto* tab = list->add_option("--tab", lo->tab, "A user tab")->type_name("NAME");
    // At most one of --all, --search, --deleted and --tab is accepted; --sort and --json combine
    // with any of them.
    all->excludes(search, deleted, tab);
    search->excludes(deleted, tab);
    deleted->excludes(tab);
    // Values outside 0 to kSortOrderCount-1 are refused at parse time, before the store is loaded.
    list->add_option("--sort", lo->sort, "Sort order 0..6 instead of the tab's own")->check(CLI::Range(0, kSortOrderCount - 1));
    list->add_flag("--json", lo->json, "One JSON object per note");
    list->callback([&ctx, lo] { ctx.run = [&ctx, lo] { return RunList(ctx, *lo); }; });

    // With no --title the note is created with the title New Note.
    auto title = std::make_shared<std::string>("New Note");
    auto newTab = std::make_shared<std::string>();
    CLI::App* create = app.add_subcommand("new", "Create a note as the New command does; prints its NoteId");
    create->add_option("--title", *title, "Title")->type_name("T");
    create->add_option("--tab", *newTab, "Give the note this user tab's tags")->type_name("NAME");
    create->callback([&ctx, title, newTab] {
        ctx.run = [&ctx, title, newTab] {
            // Null means the lock, the load or a store check failed, each already reported on
            // stderr.
            CNoteDatabase* store = ctx.LoadStoreToChange();
            if (!store)
                return int(ExitFailed);
            CNoteDatabase& db = *store;
            CNoteRecord tmpl;
            tmpl.m_title = *title;
            // The new note takes the height set in the store's settings.
            tmpl.m_height = static_cast<uint32_t>(db.Settings().NoteHeight());
            if (!newTab->empty()) {
                const CTabRecord* t = db.Tabs().Find(*newTab);
                if (!t)
                    return CliFail(ExitNotFound, "no tab named \"" + *newTab + "\"");
                // The tab's tag ids are copied whole into the template, zero ids included.
                tmpl.m_tagIds = t->m_tagIds;
            }
            const CNoteRecord* note = db.CreateNote(tmpl);
            if (!note)
                return CliFail(ExitFailed, "no note was created: " + db.LastFailure());
            // Only the NoteId is printed, so a script can capture it directly.
            std::cout << note->m_noteId << '\n';
            return int(ExitOk);
        };
    });

    auto tagsJson = std::make_shared<bool>(false);
    CLI::App* tags = app.add_subcommand("tags", "The tags in settings order");
    tags->add_flag("--json", *tagsJson, "One JSON object per tag");
    tags->callback([&ctx, tagsJson] {
        ctx.run = [&ctx, tagsJson] {
            CNoteDatabase& db = ctx.LoadStore();
            for (const CTagRecord& t : db.Tags()) {
                if (*tagsJson)
                    std::cout << JsonLine({{"id", t.m_id}, {"name", t.m_name}}) << '\n';
                else
                    std::cout << t.m_id << "  " << t.m_name << '\n';
            }
            return int(ExitOk);
        };
    });

    auto tabsJson = std::make_shared<bool>(false);
    CLI::App* tabs = app.add_subcommand("tabs", "The user tabs in display order");
    tabs->add_flag("--json", *tabsJson, "One JSON object per tab");
    tabs->callback([&ctx, tabsJson] {
        ctx.run = [&ctx, tabsJson] {
            CNoteDatabase& db = ctx.LoadStore();
            for (const CTabRecord& t : db.Tabs()) {
                if (*tabsJson) {
                    std::cout << JsonLine({{"name", t.m_name},
                                           {"currentNoteId", t.m_currentNoteId},
                                           {"sortOrder", t.m_sortOrder},
                                           {"tagIds", t.m_tagIds}})
                              << '\n';
                } else {
                    std::cout << t.m_name << "  sort " << t.m_sortOrder << "  current " << t.m_currentNoteId
                              << "  tags";
                    // Zero tag ids are left out of the text form but kept in the JSON tagIds
                    // array.
                    for (int32_t id : t.m_tagIds)
                        if (id)
                            std::cout << ' ' << id;
                    std::cout << '\n';
                }
            }
            return int(ExitOk);
        };
    });
}
