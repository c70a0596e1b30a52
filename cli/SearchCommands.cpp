// search.
#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/CliContext.h"
#include "notes/NoteSearch.h"

namespace {

struct SearchOptions {
    std::string tab;
    std::vector<std::string> words;
    bool json = false;
};

// Searches the notes of All Notes (the list `list` shows by default) or of a
// user tab, as the search box does over the list on screen, and prints the
// hits as the Search tab then lists them.
int RunSearchCommand(CliContext& ctx, const SearchOptions& o)
{
    std::string text;
    for (const std::string& w : o.words)
        text += (text.empty() ? "" : " ") + w;
    CSearchWords words;
    if (!SplitSearchWords(text, words))
        return CliFail(ExitUsage, "no word to search for");

    CNoteDatabase& db = ctx.LoadStore();
    if (ctx.loadFailed)
        return ExitFailed;
    std::vector<const CNoteRecord*> notes;
    if (!o.tab.empty()) {
        const CTabRecord* tab = db.Tabs().Find(o.tab);
        if (!tab)
            return CliFail(ExitNotFound, "no tab named \"" + o.tab + "\"");
        notes = db.GetTabNotes(TabKind::User, tab);
    } else {
        notes = db.GetTabNotes(TabKind::AllNotes);
    }
    if (!RunSearch(db, notes, text, words))
        return CliFail(ExitUsage, "no word to search for");
    const std::vector<const CNoteRecord*> hits = db.GetTabNotes(TabKind::Search);
    for (const CNoteRecord* note : hits)
        PrintNote(*note, o.json);
    return hits.empty() ? ExitNotFound : ExitOk;
}

} // namespace

void RegisterSearchCommands(CLI::App& app, CliContext& ctx)
{
    auto o = std::make_shared<SearchOptions>();
    CLI::App* search = app.add_subcommand(
        "search", "The notes whose title holds the first word or whose text holds every word (status 1: none)");
    search->add_option("--tab", o->tab, "Search this user tab's notes instead of All Notes")->type_name("NAME");
    search->add_flag("--json", o->json, "One JSON object per note");
    search->add_option("words", o->words, "Up to ten words, any case; a word also matches inside a longer one")
        ->required()
        ->type_name("WORD");
    search->callback([&ctx, o] { ctx.run = [&ctx, o] { return RunSearchCommand(ctx, *o); }; });
}
