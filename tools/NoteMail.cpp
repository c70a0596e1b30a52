#include "tools/NoteMail.h"

#include <stdlib.h>

#include <filesystem>
#include <set>
#include <system_error>

#include "platform/Spawn.h"
#include "platform/TextCodec.h"
#include "store/StoreUrl.h"

namespace {

constexpr std::string_view kLinkStart = "a href=\"bin/";

// The characters of an attribute value that HTML writes as entities.
std::string DecodeEntities(std::string text)
{
    ReplaceAll(text, "&quot;", "\"");
    ReplaceAll(text, "&lt;", "<");
    ReplaceAll(text, "&gt;", ">");
    ReplaceAll(text, "&#39;", "'");
    ReplaceAll(text, "&amp;", "&");
    return text;
}

bool LeavesFolder(std::string_view name)
{
    return name.empty() || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos ||
           name == "." || name == "..";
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
    // The page in pieces between '<' and '>': a link is one piece.
    size_t pos = 0;
    while (pos < source.size()) {
        const size_t end = source.find_first_of("<>", pos);
        const std::string_view piece = source.substr(pos, end == std::string_view::npos ? end : end - pos);
        pos = end == std::string_view::npos ? source.size() : end + 1;
        const std::string lower = ToLowerAscii(piece);
        const size_t at = lower.find(kLinkStart);
        if (at == std::string::npos)
            continue;
        // The link's value runs to its closing quote, wherever the tag's
        // other attributes stand.
        const size_t from = at + kLinkStart.size();
        const size_t quote = piece.find('"', from);
        if (quote == std::string_view::npos)
            continue;
        const std::string stored = PercentDecode(DecodeEntities(std::string(piece.substr(from, quote - from))));
        const size_t underscore = stored.find('_');
        if (underscore == std::string::npos || LeavesFolder(stored))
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
