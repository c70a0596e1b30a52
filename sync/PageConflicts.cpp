// Pages changed on both sides: the winner's stays, the other becomes a note
// of its own; and the copies moved into the conflicts folder.
#include <algorithm>
#include <ctime>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "store/DeletedNotes.h"
#include "sync/MergeSteps.h"

using namespace merge_detail;

namespace {

std::string Utf16Of(std::string_view ascii)
{
    std::string out;
    AppendUtf16Le(out, ascii);
    return out;
}

// `page` (UTF-16LE, with or without its byte-order mark) with every link to
// a bin file of note `from` ("bin/<from>_") made one to the same file of
// note `to`.
std::string RenumberBinLinks(const std::string& page, NoteId from, NoteId to)
{
    // The pattern is built in the same two-byte encoding as the page, so that, say, from 5 and to
    // 7 turns every "bin/5_" into "bin/7_" in the raw bytes.
    const std::string pattern = Utf16Of("bin/" + std::to_string(from) + "_");
    const std::string replacement = Utf16Of("bin/" + std::to_string(to) + "_");
    std::string out;
    size_t done = 0, at = 0;
    while ((at = page.find(pattern, at)) != std::string::npos) {
        // A match at an odd byte offset pairs the high byte of one character with the low byte of
        // the next, so it is skipped by one byte; a leading two-byte mark keeps real characters at
        // even offsets.
        if (at % 2 != 0) { // across two characters, not one of them
            ++at;
            continue;
        }
        // `done` marks the end of the last replaced run; the bytes up to the match are copied
        // unchanged.
        out.append(page, done, at - done);
        out += replacement;
        at += pattern.size();
        done = at;
    }
    out.append(page, done, std::string::npos);
    return out;
}

std::string TitleSuffix(const std::string& device, const std::string& when)
{
    // With an empty device the suffix is " (conflict, W)"; with device "pc" it is " (conflict from
    // pc, W)".
    return device.empty() ? " (conflict, " + when + ")" : " (conflict from " + device + ", " + when + ")";
}

} // namespace

Side CConflictMerge::CMerge::SideOf(const CConflictCopy& page) const
{
    // Without another copy of the database the page's copy is the other side's.
    if (m_databaseCopies.empty())
        return Side::Theirs;
    for (const CConflictCopy* db : m_databaseCopies)
        if (db->naming.tool == page.naming.tool && db->naming.device == page.naming.device)
            return Side::Theirs;
    return Side::Ours;
}

bool CConflictMerge::CMerge::PlanPage(CPagePlan& plan, const std::vector<const CConflictCopy*>& texts)
{
    const CConflictCopy& copy = *plan.copy;
    const NoteId id = copy.noteId;
    // Nothing is made or copied through a folder that leads out of the store.
    if (!StoreFoldersAreReal(Db()))
        return Fail(copy, Db().HtmlFolder() + " or " + Db().BinFolder() + " is not a real folder");
    // Fail records "<copy>: <reason>" in the report and returns false, so the page is left where
    // it is.
    if (!m_fs.ReadFile(copy.path, plan.theirs))
        return Fail(copy, m_fs.LastError());
    FileInfo info;
    // An original that is a file is read; one that is missing is filled by the copy with no new
    // note; anything else fails the page.
    if (m_fs.Inspect(copy.originalPath, info) && info.kind == FileKind::File) {
        if (!m_fs.ReadFile(copy.originalPath, plan.current))
            return Fail(copy, copy.originalPath + ": " + m_fs.LastError());
    } else if (info.kind != FileKind::Missing) {
        return Fail(copy, copy.originalPath + " is not a file");
    } else {
        plan.fillsGap = plan.identical = true;
    }
    // The text copy must share the note, tool, device and date; if several match, the last one is
    // used.
    for (const CConflictCopy* text : texts)
        if (text->noteId == id && text->naming.tool == copy.naming.tool && text->naming.device == copy.naming.device &&
            text->naming.date == copy.naming.date)
            plan.text = text;
    if (plan.identical || plan.current == plan.theirs) {
        plan.identical = true;
        return true;
    }

    // A merge stopped after it made the other page's note is taken up where it was.
    const CNoteRecord* winner = Indexed(id);
    // NoteIds id+1 to id+9999 are tried in order: a free one has no record and nothing at its page
    // path, and a failed Inspect counts as something there. A page equal to either side's page,
    // renumbered for that candidate, was made by an earlier merge that stopped, so it is reused
    // without writing a page and gets a record only if it has none.
    for (NoteId candidate = id + 1; candidate < id + 10000; ++candidate) {
        const bool listed = Indexed(candidate) != nullptr;
        FileInfo there;
        const std::string path = Db().NoteFilePath(candidate);
        const bool pageThere = !m_fs.Inspect(path, there) || there.kind != FileKind::Missing;
        if (!listed && !pageThere) {
            plan.newId = candidate;
            break;
        }
        std::string made;
        if (!pageThere || there.kind != FileKind::File || !m_fs.ReadFile(path, made))
            continue;
        const bool wasCurrent = made == RenumberBinLinks(plan.current, id, candidate);
        if (!wasCurrent && made != RenumberBinLinks(plan.theirs, id, candidate))
            continue;
        plan.newId = candidate;
        plan.newPage = false;
        plan.newRecord = !listed;
        plan.swap = wasCurrent;
        plan.loserPage = made;
        break;
    }
    if (plan.newId == 0)
        return Fail(copy, "no free NoteId for the other side's page");

    Side loserSide = Side::Theirs;
    std::string device = copy.naming.device;
    // For example, when the copy's side won the note and the page copy is that side's, the copy's
    // page goes in place, and the current page becomes the new note.
    if (plan.newPage) {
        // The winning version of the note keeps the page of its own side.
        const Side pageSide = SideOf(copy);
        const auto won = m_winner.find(id);
        const Side winnerSide = won == m_winner.end() ? Side::Ours : won->second;
        plan.swap = !plan.current.empty() && pageSide == winnerSide && !m_databaseCopies.empty();
        loserSide = plan.swap ? (winnerSide == Side::Ours ? Side::Theirs : Side::Ours) : pageSide;
        if (plan.swap)
            device = loserSide == Side::Theirs ? m_databaseCopies.back()->naming.device : std::string();
        plan.loserPage = RenumberBinLinks(plan.swap ? plan.current : plan.theirs, id, plan.newId);
    }
    if (plan.newRecord) {
        // The base is the losing version, then the store's record, then a bare record titled "Note
        // <id>".
        const auto loser = m_loser.find(id);
        CNoteRecord base;
        if (loser != m_loser.end())
            base = loser->second;
        else if (winner)
            base = *winner;
        else
            base.m_title = "Note " + std::to_string(id);
        plan.record = CopyOf(base);
        plan.record->m_noteId = plan.newId;
        plan.record->m_fileName = std::to_string(plan.newId) + ".htm";
        // As the database keeps it (its comma a look-alike), so that the report names it as listed.
        plan.record->m_title = SanitizeTitleForDatabase(base.m_title + TitleSuffix(device, copy.When()));
        // The new note starts live and without a reminder.
        plan.record->m_deleted = 0;
        plan.record->m_hasAlarm = 0;
    }
    return true;
}

bool CConflictMerge::CMerge::WriteNewNoteFiles(const CPagePlan& plan)
{
    const NoteId id = plan.copy->noteId;
    // Its bin files go with it, under its own NoteId (the winner keeps the originals).
    const std::string prefix = std::to_string(id) + "_";
    // A bin file already there under the new NoteId is not copied again, so a rerun after a stop
    // does not fail; if the folder cannot be listed, no bin file is copied.
    std::vector<FolderEntry> entries;
    if (m_fs.ListFolderEntries(Db().BinFolder(), entries))
        for (const FolderEntry& e : entries)
            if (e.info.kind == FileKind::File && e.name.compare(0, prefix.size(), prefix) == 0) {
                const std::string to =
                    JoinPath(Db().BinFolder(), std::to_string(plan.newId) + "_" + e.name.substr(prefix.size()));
                if (!m_fs.Exists(to) && !m_fs.CopyFileNew(JoinPath(Db().BinFolder(), e.name), to))
                    return Fail(*plan.copy, to + ": " + m_fs.LastError());
            }
    const std::string page = Db().NoteFilePath(plan.newId);
    if (plan.newPage && !m_fs.CreateNewFile(page, plan.loserPage))
        return Fail(*plan.copy, page + ": " + m_fs.LastError());
    // Its text: the text beside the page it had.
    const std::string text = Db().TextPathFor(std::to_string(plan.newId) + ".htm");
    // After a swap the new note holds the page that was in place, so it takes the text in place;
    // otherwise it takes the text copy.
    const std::string from = plan.swap ? Db().TextPathFor(std::to_string(id) + ".htm")
                                       : (plan.text ? plan.text->path : std::string());
    if (!from.empty() && m_fs.Exists(from) && !m_fs.Exists(text) && !m_fs.CopyFileNew(from, text))
        return Fail(*plan.copy, text + ": " + m_fs.LastError());
    return true;
}


void CConflictMerge::CMerge::PutWinnerPages(const std::vector<CPagePlan>& plans)
{
    for (const CPagePlan& plan : plans) {
        const CConflictCopy& copy = *plan.copy;
        // The copy is created only where the page is still missing; storeChanged is set only on
        // success.
        if (plan.fillsGap) {
            if (m_fs.CreateNewFile(copy.originalPath, plan.theirs))
                m_report.storeChanged = true;
            else
                m_report.failures.push_back(copy.originalPath + ": " + m_fs.LastError());
            continue;
        }
        // Without a swap the page in place is the winner's and stays.
        if (plan.identical || !plan.swap)
            continue;
        if (!m_fs.WriteFileAtomic(copy.originalPath, plan.theirs)) {
            m_report.failures.push_back(copy.originalPath + ": " + m_fs.LastError());
            continue;
        }
        m_report.storeChanged = true;
        // The text in place was the other page's (its note has it now).
        const std::string text = Db().TextPathFor(std::to_string(copy.noteId) + ".htm");
        std::string bytes;
        // A failed write or removal of the text is not reported.
        if (plan.text && m_fs.ReadFile(plan.text->path, bytes))
            (void)m_fs.WriteFileAtomic(text, bytes);
        else if (m_fs.Exists(text))
            (void)m_fs.RemoveFile(text);
    }
}

void CConflictMerge::CMerge::MoveAway(const CConflictCopy& copy)
{
    const std::string day = [&] {
        std::tm local{};
        char text[16] = "undated";
        // The buffer holds "YYYY-MM-DD" and its terminator; if the time cannot be converted, the
        // folder is named "undated".
        if (ToLocalTime(Db().Clock().Now(), local))
            std::strftime(text, sizeof text, "%Y-%m-%d", &local);
        return std::string(text);
    }();
    std::string folder = JoinPath(Db().StorageFolder(), kConflictsFolder);
    (void)m_fs.CreateFolder(folder);
    folder = JoinPath(folder, day);
    (void)m_fs.CreateFolder(folder);
    // Pages and their texts go into the day folder's "html" subfolder.
    if (copy.kind == ConflictKind::Page || copy.kind == ConflictKind::PageText) {
        folder = JoinPath(folder, "html");
        (void)m_fs.CreateFolder(folder);
    }
    const std::string name(LastPathComponent(copy.path));
    // With no dot in the name, rfind gives npos and dot becomes the name's length, so the number
    // goes at the end.
    const size_t dot = std::min(name.rfind('.'), name.size());
    std::string to = JoinPath(folder, name);
    // A taken name "a.htm" becomes "a (2).htm", then "a (3).htm", up to "a (999).htm".
    for (int n = 2; m_fs.Exists(to) && n < 1000; ++n)
        to = JoinPath(folder, name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot));
    // A copy that is not moved stays in place and is reported as a failure, and it is left out of
    // `merged`.
    if (m_fs.Exists(to) || m_fs.Rename(copy.path, to) != IFileSystem::Renamed::Done) {
        m_report.failures.push_back(copy.path + ": not moved to " + folder + ": " + m_fs.LastError());
        return;
    }
    // `merged` and `movedTo` are appended together, so entries at the same index belong to the
    // same copy.
    m_report.merged.push_back(copy.path);
    m_report.movedTo.push_back(to);
}

