#pragma once
// Every note given back in open formats: an HTML page per note with its
// files beside it and an index by tab, or a Markdown file per note with
// front matter and its files in an attachments folder. Deleted notes stay
// behind.
//
// The window runs it in two steps:
//   CNoteExport exporter(db, options);  // user-interface thread: which notes, their titles and tags
//   exporter.Run(progress);             // any thread: reads the note files, writes the folder
// and shows Report() at the end. A cancel stops between notes; the files
// written until then stay (each whole), listed in the report.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/ExchangeProgress.h"
#include "store/NoteRecord.h"

class CNoteDatabase;
class IFileSystem;

enum class ExportFormat { Html, Markdown };

// "html" or "markdown" (also "md").
std::optional<ExportFormat> ExportFormatNamed(std::string_view name);

struct CExportOptions {
    ExportFormat format = ExportFormat::Html;
    std::string folder; // made when missing
    std::string tab;    // only this user tab's notes; every live note when empty
};

struct CExportItem {
    NoteId noteId = 0;
    std::string title;
    std::string file;   // exported: the page or Markdown file, relative to the folder
    std::string reason; // a problem: what could not be written
};

struct CExportReport {
    std::string folder; // absolute
    std::vector<CExportItem> exported;
    std::vector<CExportItem> problems; // a note left out, or a file of it missing
    std::string failure;               // the export stopped: the folder could not be written
    bool tabMissing = false;           // no user tab has the name asked for; nothing was written
    bool cancelled = false;
};

// One note as it is exported.
struct CExportNote {
    NoteId noteId = 0;
    std::string title;
    std::vector<std::string> tags;
    uint8_t priority = 3;
    int64_t modified = 0;
    std::string fileName; // "<NoteId>.htm"
    std::string stem;     // the name it is given in the folder, without extension
};

struct CExportTab {
    std::string name;
    std::vector<size_t> notes; // indexes into the exported notes, in the tab's order
};

class CNoteExport {
public:
    // Takes the notes to export and what the index shows of them. `fs` is
    // the file system read and written through (the store's when null); it
    // must outlive the export.
    CNoteExport(CNoteDatabase& db, CExportOptions options, IFileSystem* fs = nullptr);
    ~CNoteExport();
    CNoteExport(const CNoteExport&) = delete;
    CNoteExport& operator=(const CNoteExport&) = delete;

    // Writes the folder. False when it failed or was cancelled
    // (Report() says which); a note that could not be read is left out and
    // named in the report's problems, which is no failure.
    [[nodiscard]] bool Run(IExchangeProgress& progress);
    const CExportReport& Report() const { return m_report; }

private:
    bool RunHtml(class CExportFolder& folder, IExchangeProgress& progress);
    bool RunMarkdown(class CExportFolder& folder, IExchangeProgress& progress);
    // The note's page as UTF-8, or none (a problem reported).
    std::optional<std::string> ReadPage(const CExportNote& note);

    CExportOptions m_options;
    IFileSystem& m_fs;
    CExportReport m_report;
    std::string m_htmlFolder, m_binFolder;
    std::vector<CExportNote> m_notes;
    std::vector<CExportTab> m_tabs;
};
