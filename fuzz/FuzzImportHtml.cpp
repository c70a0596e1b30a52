// HTML as an import reads it (an Evernote body, Markdown made into HTML)
// and as an export reads a note page: whatever it holds, what the import
// writes has no element that runs or embeds and no event handler, read back
// as a browser reads it; and the export to Markdown ends.
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>

#include "exchange/HtmlToMarkdown.h"
#include "exchange/ImportHtml.h"
#include "fuzz/FuzzStore.h"
#include "platform/TextCodec.h"

namespace {

class CHooks : public IImportHtmlHooks {
public:
    std::string Media(const CHtmlAttributes&) override { return "<img src=\"bin/1_a.png\">"; }
    std::optional<std::string> LocalPicture(std::string_view, const CHtmlAttributes&) override { return std::nullopt; }
    std::optional<std::string> LocalLink(std::string_view) override { return "bin/1_a.pdf"; }
};

class CLinks : public IMarkdownLinks {
public:
    std::string Address(std::string_view url, bool) override { return std::string(url); }
    bool IsHeldPicture(std::string_view url) override { return url.starts_with("bin/"); }
};

void CheckNothingRuns(const xmlNode* node, int depth)
{
    for (; node && depth < 600; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) {
            const std::string name = ToLowerAscii(reinterpret_cast<const char*>(node->name));
            QN_FUZZ_CHECK(name != "script" && name != "iframe" && name != "object" && name != "embed" &&
                          name != "frame" && name != "applet");
            for (const xmlAttr* a = node->properties; a; a = a->next)
                QN_FUZZ_CHECK(!ToLowerAscii(reinterpret_cast<const char*>(a->name)).starts_with("on"));
        }
        CheckNothingRuns(node->children, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string html(reinterpret_cast<const char*>(data), size);
    CHooks hooks;
    const CImportedHtml imported = ConvertImportedHtml(html, hooks);
    if (!imported.html.empty()) {
        const std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
            htmlReadMemory(imported.html.data(), static_cast<int>(imported.html.size()), nullptr, "UTF-8",
                           HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET),
            xmlFreeDoc);
        if (doc)
            CheckNothingRuns(doc->children, 0);
    }
    CLinks links;
    (void)HtmlToMarkdown(html, links);
    return 0;
}
