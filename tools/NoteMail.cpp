#include "tools/NoteMail.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <system_error>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/Spawn.h"
#include "platform/TempFolders.h"
#include "platform/TextCodec.h"
#include "store/StoreUrl.h"

namespace {

constexpr const char* kMailStagingPrefix = "quillnote-mail-";

bool LeavesFolder(std::string_view name)
{
    return name.empty() || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos ||
           name == "." || name == "..";
}

// The stored name an attribute value gives when it leads into the note's
// files folder ("bin/<name>" or "./bin/<name>", relative to the note page,
// as a browser resolves it), %XX escapes decoded; empty when it leads
// elsewhere. The parser has decoded the value's entities already.
std::string BinFileOf(std::string_view value)
{
    // A browser strips blanks around a URL and never asks for the query or fragment.
    constexpr std::string_view kBlanks = " \t\n\f\r";
    const size_t first = value.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    value = value.substr(first, value.find_last_not_of(kBlanks) - first + 1);
    value = value.substr(0, value.find_first_of("?#"));
    if (value.starts_with("./"))
        value.remove_prefix(2);
    if (!value.starts_with("bin/"))
        return {};
    std::string stored = PercentDecode(value.substr(4));
    return LeavesFolder(stored) ? std::string() : stored;
}

// Every href and src of the page that leads into the note's files folder,
// in the order of the page, found by an HTML parser as a browser finds them:
// any attribute order, quoted either way or not at all, entities decoded,
// nothing inside comments or other attributes. A src inside a link to such
// a file (a picture shown by its thumbnail) is that file's, not one of its
// own. Like a browser, the parser takes elements only so deep (256), so a
// hostile page cannot make it work for long.
std::vector<std::string> BinFilesOfPage(std::string_view page)
{
    std::vector<std::string> found;
    if (page.empty() || page.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return found;
    constexpr int kOptions = HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
    const std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "UTF-8", kOptions), xmlFreeDoc);
    if (!doc)
        return found;
    // Depth first, children in order, without recursion.
    std::vector<std::pair<const xmlNode*, bool>> pending;
    for (const xmlNode* child = doc->children; child; child = child->next)
        pending.emplace_back(child, false);
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        auto [node, inBinLink] = pending.back();
        pending.pop_back();
        if (node->type != XML_ELEMENT_NODE)
            continue;
        const std::string_view tag = reinterpret_cast<const char*>(node->name);
        bool linksBin = false;
        for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
            const std::string_view name = reinterpret_cast<const char*>(attribute->name);
            if (name != "href" && (name != "src" || inBinLink))
                continue;
            xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
            std::string stored = value ? BinFileOf(reinterpret_cast<const char*>(value)) : std::string();
            xmlFree(value);
            if (stored.empty())
                continue;
            linksBin = linksBin || (name == "href" && tag == "a");
            found.push_back(std::move(stored));
        }
        const size_t at = pending.size();
        for (const xmlNode* child = node->children; child; child = child->next)
            pending.emplace_back(child, inBinLink || linksBin);
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(at), pending.end());
    }
    return found;
}

} // namespace

std::string JoinedNoteSource(std::string_view fileBytes)
{
    if (fileBytes.empty())
        return {};
    const std::string text = DecodeUtf16File(fileBytes);
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos)
            nl = text.size();
        out += TrimWhite(std::string_view(text).substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

void AddLinkedFiles(MailRequest& request, std::string_view source, const std::string& binFolder)
{
    for (const std::string& stored : BinFilesOfPage(source)) {
        // Stored names are "<NoteId>_<the inserted file's name>".
        const size_t underscore = stored.find('_');
        if (underscore == std::string::npos)
            continue;
        request.m_paths.push_back(binFolder + "/" + stored);
        request.m_names.push_back(stored.substr(underscore + 1));
    }
}

MailRequest ComposeNoteMail(int format, const std::string& title, const std::string& source,
                            const std::string& bodyText, const std::string& notePath, const std::string& binFolder,
                            const std::string& storeFolder)
{
    MailRequest request;
    request.m_subject = title;
    request.m_storeFolder = storeFolder;
    if (format == MailPlainText) {
        request.m_body = bodyText;
    } else if (format == MailHtml) {
        request.m_body = bodyText;
        request.m_htmlBody = source;
        request.m_hasHtmlBody = true;
    } else {
        request.m_body = "Note has been attached.";
        request.m_paths.push_back(notePath);
        request.m_names.push_back(title + ".htm");
    }
    AddLinkedFiles(request, source, binFolder);
    return request;
}

std::string SafeFileName(std::string_view name)
{
    // Desktops and mail programs show names as UTF-8.
    std::string out = ValidUtf8(name);
    for (char& c : out)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '_';
    if (out.empty() || out == "." || out == "..")
        out = "_";
    return out;
}

std::vector<std::string> XdgEmailArguments(const MailRequest& request, const std::vector<std::string>& attachPaths)
{
    std::vector<std::string> args = {"--utf8", "--subject", request.m_subject, "--body", request.m_body};
    for (const std::string& path : attachPaths) {
        args.push_back("--attach");
        args.push_back(path);
    }
    return args;
}

namespace {

// Copies the open file `from` to the new file `to`, piece by piece.
bool CopyOpenFile(IFileHandle& from, const std::string& to)
{
    IFileSystem& fs = DefaultFileSystem();
    std::unique_ptr<IFileHandle> out = fs.OpenFile(to, FileOpen::CreateNew);
    if (!out)
        return false;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        size_t got = 0;
        if (!from.Read(buffer.data(), buffer.size(), got) || (got > 0 && !out->Write(buffer.data(), got))) {
            (void)out->Close();
            (void)fs.RemoveFile(to);
            return false;
        }
        if (got == 0)
            break;
    }
    if (!out->Close()) {
        (void)fs.RemoveFile(to);
        return false;
    }
    return true;
}

// `path` relative to `folder`, or empty when it does not lie below it.
std::string RelativeTo(const std::string& folder, const std::string& path)
{
    if (folder.empty() || path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 ||
        path[folder.size()] != '/')
        return {};
    return path.substr(folder.size() + 1);
}

} // namespace

bool StageAttachments(const MailRequest& request, const std::string& tempRoot, CStagedMail& staged,
                      std::string& error)
{
    namespace fs = std::filesystem;
    staged = {};
    staged.folder = MakePrivateTempFolder(tempRoot, kMailStagingPrefix, error);
    if (staged.folder.empty())
        return false;
    const fs::path folder(staged.folder);
    std::set<std::string> used;
    // A name given twice goes into a numbered subfolder, so that both keep it.
    auto placeFor = [&](const std::string& name) {
        const std::string safe = SafeFileName(name);
        fs::path place = folder / safe;
        for (int n = 2; !used.insert(place.string()).second; ++n) {
            std::error_code ec;
            fs::create_directory(folder / std::to_string(n), ec);
            place = folder / std::to_string(n) / safe;
        }
        return place;
    };
    const std::string store = request.m_storeFolder.empty() ? std::string() : AbsolutePath(request.m_storeFolder);
    for (size_t i = 0; i < request.m_paths.size(); ++i) {
        // Only the store's own regular files, reached through no link: a
        // link in the bin folder may lead to anything the user can read.
        const std::string relative = RelativeTo(store, AbsolutePath(request.m_paths[i]));
        std::unique_ptr<IFileHandle> from = relative.empty() ? nullptr : OpenFileBelow(store, relative);
        if (!from)
            continue;
        const std::string name =
            i < request.m_names.size() ? request.m_names[i] : std::string(LastPathComponent(request.m_paths[i]));
        const fs::path to = placeFor(name);
        // A copy, not a link to the store's file: the mail program may change what it is handed.
        if (CopyOpenFile(*from, to.string()))
            staged.paths.push_back(to.string());
    }
    if (request.m_hasHtmlBody) {
        const fs::path to = placeFor(request.m_subject + ".htm");
        // A UTF-8 page says so, for mail programs that do not guess.
        std::string page = request.m_htmlBody;
        if (ToLowerAscii(page).find("charset") == std::string::npos)
            page = "<meta charset=\"utf-8\">" + page;
        std::unique_ptr<IFileHandle> out = DefaultFileSystem().OpenFile(to.string(), FileOpen::CreateNew);
        if (!out || !out->Write(page.data(), page.size()) || !out->Close()) {
            error = "cannot write " + to.string() + ": " + DefaultFileSystem().LastError();
            (void)DefaultFileSystem().RemoveTree(staged.folder);
            staged = {};
            return false;
        }
        staged.paths.push_back(to.string());
    }
    return true;
}

bool SendWithMailProgram(const MailRequest& request, const std::string& program, const std::string& tempRoot,
                         std::string& error)
{
    if (!ProgramOnPath(program)) {
        error = program + " is not installed";
        return false;
    }
    CStagedMail staged;
    if ((!request.m_paths.empty() || request.m_hasHtmlBody) && !StageAttachments(request, tempRoot, staged, error))
        return false;
    // Once the mail program has taken the files, their copies go; a program
    // that ends before that leaves them to the next start.
    std::function<void()> removeStaged;
    if (!staged.folder.empty())
        removeStaged = [folder = staged.folder] { (void)DefaultFileSystem().RemoveTree(folder); };
    if (SpawnDetached(program, XdgEmailArguments(request, staged.paths), error, removeStaged))
        return true;
    if (removeStaged)
        removeStaged();
    return false;
}

std::string MailStagingRoot()
{
    return RuntimeOrTempFolder();
}

void RemoveStaleMailStaging(const std::string& tempRoot)
{
    RemoveOwnTempFolders(tempRoot, kMailStagingPrefix);
}
