// import, export.
#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "cli/CliContext.h"
#include "cli/JsonOut.h"
#include "exchange/NoteExport.h"
#include "exchange/NoteImport.h"
#include "platform/FileSystem.h"

namespace {

// Set by Ctrl+C while an import or an export runs.
volatile std::sig_atomic_t g_interrupted = 0;

// Only sets a sig_atomic_t flag, which is all a signal handler may portably do. The import or
// export loop polls it through Cancelled.
extern "C" void OnInterrupt(int)
{
    g_interrupted = 1;
}

// A bar on stderr while stderr is a terminal; Ctrl+C cancels.
class CTerminalExchangeProgress : public IExchangeProgress {
public:
    // The flag is cleared so that an earlier Ctrl+C cannot cancel this run. The previous SIGINT
    // handler is kept so the destructor can put it back.
    explicit CTerminalExchangeProgress(bool bytes) : m_enabled(::isatty(STDERR_FILENO) == 1), m_bytes(bytes)
    {
        g_interrupted = 0;
        m_previous = std::signal(SIGINT, OnInterrupt);
    }
    ~CTerminalExchangeProgress() override
    {
        // Puts back the previous handler. If installing ours failed (SIG_ERR), it restores the
        // default instead, so Ctrl+C ends the program again.
        std::signal(SIGINT, m_previous == SIG_ERR ? SIG_DFL : m_previous);
        if (m_drawn)
            std::cerr << "\r\033[K" << std::flush;
    }
    CTerminalExchangeProgress(const CTerminalExchangeProgress&) = delete;
    CTerminalExchangeProgress& operator=(const CTerminalExchangeProgress&) = delete;

    // Throttled to one redraw per 100 ms; unlike the backup bar, the last item is not forced. done
    // is clamped to total. In byte mode the counts shift right by 20 into MB: done 5242880 of
    // total 10485760 prints "5/10 MB" with 15 hashes. When total <= 0, the bar is empty and no
    // count is shown.
    void OnNote(const std::string& title, int64_t done, int64_t total) override
    {
        if (!m_enabled)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (m_drawn && now - m_last < std::chrono::milliseconds(100))
            return;
        m_last = now;
        m_drawn = true;
        constexpr int kWidth = 30;
        const int filled = total > 0 ? static_cast<int>(std::min<int64_t>(done, total) * kWidth / total) : 0;
        std::string count = total <= 0   ? std::string()
                            : m_bytes    ? std::to_string(done >> 20) + "/" + std::to_string(total >> 20) + " MB"
                                         : std::to_string(done) + "/" + std::to_string(total);
        std::cerr << "\r[" << std::string(static_cast<size_t>(filled), '#')
                  << std::string(static_cast<size_t>(kWidth - filled), ' ') << "] " << count << " "
                  << EscapeControls(title.substr(0, 50)) << "\033[K" << std::flush;
    }
    bool Cancelled() override { return g_interrupted != 0; }

private:
    bool m_enabled;
    bool m_bytes;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_last;
    // SIG_DFL until the constructor stores what std::signal returned.
    void (*m_previous)(int) = SIG_DFL;
};

// FORMAT and at least one PATH are required; tag stays empty unless --tag is given.
struct ImportOptions {
    std::string format;
    std::vector<std::string> paths;
    std::string tag;
    bool json = false;
};

// In JSON, noteId appears only when nonzero and reason only when nonempty. In text, an imported
// note shows NoteId and title. Any other line shows source, the title when there is one, and the
// reason. All text goes through EscapeControls.
void PrintItem(const char* status, const CImportItem& item, bool json)
{
    if (json) {
        nlohmann::json j = {{"status", status}, {"source", item.source}, {"title", item.title}};
        if (item.noteId)
            j["noteId"] = item.noteId;
        if (!item.reason.empty())
            j["reason"] = item.reason;
        std::cout << JsonLine(j) << '\n';
        return;
    }
    std::cout << status << "  ";
    if (item.noteId && std::string_view(status) == "imported")
        std::cout << item.noteId << "  " << EscapeControls(item.title) << '\n';
    else
        std::cout << EscapeControls(item.source) << (item.title.empty() ? "" : ": " + EscapeControls(item.title))
                  << ": " << EscapeControls(item.reason) << '\n';
}

// The format and every path are checked before the lock is taken; the first missing path exits
// with ExitNotFound. Read gathers everything and Commit writes it, so a failed or cancelled Read
// changes nothing.
int RunImport(CliContext& ctx, const ImportOptions& o)
{
    const std::optional<ImportFormat> format = ImportFormatNamed(o.format);
    if (!format)
        return CliFail(ExitUsage, "no import format \"" + o.format + "\" (enex, tomboy or markdown)");
    for (const std::string& path : o.paths)
        if (!DefaultFileSystem().Exists(path))
            return CliFail(ExitNotFound, path + ": no such file or folder");
    CNoteDatabase* store = ctx.LoadStoreToChange();
    if (!store)
        return ExitFailed;
    CNoteDatabase& db = *store;
    CImportOptions options;
    options.format = *format;
    options.paths = o.paths;
    options.tag = o.tag;
    CNoteImport import(db, options);
    bool read = false;
    {
        // Enex progress counts bytes, other formats count notes. The block closes before Commit,
        // so SIGINT is back to its previous handler while the database is written.
        CTerminalExchangeProgress progress(*format == ImportFormat::Enex);
        read = import.Read(progress);
    }
    const CImportReport& report = import.Report();
    if (!read) {
        if (report.cancelled)
            return CliFail(ExitFailed, "the import was stopped; nothing was imported");
        return CliFail(ExitFailed, "nothing was imported: " + report.failure);
    }
    // report.failure is read again here, so it must describe the Commit failure as well as a
    // failed Read.
    if (!import.Commit(db))
        return CliFail(ExitFailed, "nothing was imported: " + report.failure);
    for (const CImportItem& item : report.imported)
        PrintItem("imported", item, o.json);
    for (const CImportItem& item : report.skipped)
        PrintItem("skipped", item, o.json);
    for (const CImportItem& item : report.warnings)
        PrintItem("warning", item, o.json);
    // Items print in the order imported, skipped, warnings, followed by one total line or JSON
    // object.
    if (o.json)
        std::cout << JsonLine({{"imported", report.imported.size()},
                               {"skipped", report.skipped.size()},
                               {"warnings", report.warnings.size()}})
                  << '\n';
    else
        std::cout << report.imported.size() << " imported, " << report.skipped.size() << " skipped, "
                  << report.warnings.size() << " warnings\n";
    return ExitOk;
}

struct ExportOptions {
    std::string format;
    std::string folder;
    std::string tab;
    bool json = false;
};

// Read-only load, with no lock. A missing tab exits with ExitNotFound before any note output.
// Per-note problems go to stderr without failing the export.
int RunExport(CliContext& ctx, const ExportOptions& o)
{
    const std::optional<ExportFormat> format = ExportFormatNamed(o.format);
    if (!format)
        return CliFail(ExitUsage, "no export format \"" + o.format + "\" (html or markdown)");
    CNoteDatabase& db = ctx.LoadStore();
    CExportOptions options;
    options.format = *format;
    options.folder = o.folder;
    options.tab = o.tab;
    CNoteExport exporter(db, options);
    bool ok = false;
    {
        CTerminalExchangeProgress progress(false);
        ok = exporter.Run(progress);
    }
    const CExportReport& report = exporter.Report();
    if (report.tabMissing)
        return CliFail(ExitNotFound, report.failure);
    for (const CExportItem& item : report.problems)
        std::cerr << "quillnote-cli: note " << item.noteId << " (" << EscapeControls(item.title)
                  << "): " << EscapeControls(item.reason) << '\n';
    // JSON lines are printed even when the export then reports cancelled or failed, so a caller
    // still learns which files were written.
    for (const CExportItem& item : report.exported) {
        if (o.json)
            std::cout << JsonLine({{"noteId", item.noteId}, {"title", item.title}, {"file", item.file}}) << '\n';
    }
    // Cancellation is checked before the overall result, so a stopped run reports how many notes
    // reached the folder.
    if (report.cancelled)
        return CliFail(ExitFailed, "the export was stopped; " + std::to_string(report.exported.size()) +
                                       " notes were written to " + report.folder);
    if (!ok)
        return CliFail(ExitFailed, "the export failed: " + report.failure + " (" +
                                       std::to_string(report.exported.size()) + " notes were written)");
    // The text summary is printed only on success and only without --json.
    if (!o.json)
        std::cout << report.exported.size() << " notes exported to " << EscapeControls(report.folder) << '\n';
    return ExitOk;
}

} // namespace

// Option structs live in shared_ptrs captured by CLI11 and by the run closures, so they outlive
// this function; each callback only sets ctx.run.
void RegisterExchangeCommands(CLI::App& app, CliContext& ctx)
{
    auto io = std::make_shared<ImportOptions>();
    CLI::App* import = app.add_subcommand(
        "import", "Bring notes in from Evernote (.enex), Tomboy or Gnote (.note) or folders of Markdown and text files");
    import->add_option("FORMAT", io->format, "enex, tomboy or markdown")->required();
    import->add_option("PATH", io->paths,
                       "enex: export files; tomboy: note folders or .note files; markdown: folders (read with their "
                       "subfolders) or .md and .txt files")
        ->required();
    import->add_option("--tag", io->tag, "Give every imported note this tag too")->type_name("NAME");
    import->add_flag("--json", io->json, "One JSON object per note, then one with the counts");
    import->footer(
        "Prints each imported note (NoteId and title), each note skipped and each warning with its reason, then the "
        "counts. A note already imported (recognised by the fingerprint of its source that its page keeps) is "
        "skipped. The notes keep their creation time (as NoteId when that second is free) and modification time; "
        "pictures get thumbnails as Insert makes them. Nothing is kept when the import fails or is stopped with "
        "Ctrl+C; the database is written once, at the end.");
    import->callback([&ctx, io] { ctx.run = [&ctx, io] { return RunImport(ctx, *io); }; });

    auto eo = std::make_shared<ExportOptions>();
    CLI::App* exportCommand = app.add_subcommand(
        "export", "Write every live note (or a tab's) into a folder as HTML pages or Markdown files");
    exportCommand->add_option("FORMAT", eo->format, "html or markdown")->required();
    exportCommand->add_option("DIR", eo->folder, "The folder (made when missing)")->required();
    exportCommand->add_option("--tab", eo->tab, "Only this user tab's notes")->type_name("NAME");
    exportCommand->add_flag("--json", eo->json, "One JSON object per note written");
    exportCommand->footer(
        "html: a UTF-8 page per note named by its title, its files in <title>_files, and index.html listing the "
        "notes by tab with tags, priority and dates. markdown: a .md file per note with front matter (title, "
        "tags, priority, created, modified), its files in attachments/<title>, tables as pipe tables. Names are "
        "made safe and unique; a file the folder holds that no export wrote is never replaced; each file is "
        "replaced whole.");
    exportCommand->callback([&ctx, eo] { ctx.run = [&ctx, eo] { return RunExport(ctx, *eo); }; });
}
