#include "tools/NoteMail.h"

#include <stdlib.h>

#include <gumbo.h>

#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "platform/Spawn.h"
#include "platform/TextCodec.h"
#include "store/StoreUrl.h"

namespace {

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
// a file (a picture shown by its thumbnail) is that file's, not one of its own.
std::vector<std::string> BinFilesOfPage(std::string_view page)
{
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0; // the page's faults are not wanted, only its tree
    GumboOutput* output = gumbo_parse_with_options(&options, page.data(), page.size());
    std::vector<std::string> found;
    if (!output)
        return found;
    // Depth first, children in order; a hostile page nests deeper than the stack goes.
    std::vector<std::pair<const GumboNode*, bool>> pending{{output->root, false}};
    while (!pending.empty()) {
        auto [node, inBinLink] = pending.back();
        pending.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
            continue;
        const GumboElement& element = node->v.element;
        bool linksBin = false;
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            const std::string_view name = attribute->name;
            if (name != "href" && (name != "src" || inBinLink))
                continue;
            std::string stored = BinFileOf(attribute->value);
            if (stored.empty())
                continue;
            linksBin = linksBin || (name == "href" && element.tag == GUMBO_TAG_A);
            found.push_back(std::move(stored));
        }
        for (unsigned i = element.children.length; i-- > 0;)
            pending.emplace_back(static_cast<const GumboNode*>(element.children.data[i]), inBinLink || linksBin);
    }
    gumbo_destroy_output(&options, output);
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
                            const std::string& bodyText, const std::string& notePath, const std::string& binFolder)
{
    MailRequest request;
    request.m_subject = title;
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

std::vector<std::string> StageAttachments(const MailRequest& request, const std::string& tempRoot, std::string& error)
{
    namespace fs = std::filesystem;
    std::string pattern = tempRoot + "/quillnote-mail-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        error = "cannot make a folder in " + tempRoot;
        return {};
    }
    const fs::path folder(pattern);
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
    std::vector<std::string> paths;
    for (size_t i = 0; i < request.m_paths.size(); ++i) {
        const std::string& from = request.m_paths[i];
        const std::string name = i < request.m_names.size() ? request.m_names[i] : fs::path(from).filename().string();
        const fs::path to = placeFor(name);
        std::error_code ec;
        fs::create_hard_link(from, to, ec);
        if (ec) {
            ec.clear();
            fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        }
        paths.push_back(ec ? from : to.string());
    }
    if (request.m_hasHtmlBody) {
        const fs::path to = placeFor(request.m_subject + ".htm");
        // A UTF-8 page says so, for mail programs that do not guess.
        std::string page = request.m_htmlBody;
        if (ToLowerAscii(page).find("charset") == std::string::npos)
            page = "<meta charset=\"utf-8\">" + page;
        FILE* f = std::fopen(to.c_str(), "wb");
        const bool ok = f && std::fwrite(page.data(), 1, page.size(), f) == page.size();
        if (f && std::fclose(f) != 0) {
            error = "cannot write " + to.string();
            return {};
        }
        if (!ok) {
            error = "cannot write " + to.string();
            return {};
        }
        paths.push_back(to.string());
    }
    return paths;
}

bool SendWithMailProgram(const MailRequest& request, const std::string& program, const std::string& tempRoot,
                         std::string& error)
{
    if (!ProgramOnPath(program)) {
        error = program + " is not installed";
        return false;
    }
    std::vector<std::string> attach;
    if (!request.m_paths.empty() || request.m_hasHtmlBody) {
        attach = StageAttachments(request, tempRoot, error);
        if (attach.empty())
            return false;
    }
    return SpawnDetached(program, XdgEmailArguments(request, attach), error);
}
