// The small readers and writers an import and an export are made of, case by case.
#include <gtest/gtest.h>

#include "exchange/CdataMender.h"
#include "exchange/ExchangeTime.h"
#include "exchange/HtmlToMarkdown.h"
#include "exchange/ImportHtml.h"
#include "exchange/ImportSession.h"
#include "exchange/MarkdownText.h"
#include "exchange/Md5.h"

namespace {

// These hooks replace each media element, local picture and local link with marked text, so the
// output shows where each hook was called and with which source. For example, "pic.png" becomes
// "[picture pic.png]" and "files/doc.pdf" becomes "copied/files/doc.pdf". Web addresses and "#top"
// come out unchanged.
class CNoHooks : public IImportHtmlHooks {
public:
    std::string Media(const CHtmlAttributes&) override { return "[media]"; }
    std::optional<std::string> LocalPicture(std::string_view src, const CHtmlAttributes&) override
    {
        return "[picture " + std::string(src) + "]";
    }
    std::optional<std::string> LocalLink(std::string_view href) override { return "copied/" + std::string(href); }
};

// This link policy keeps every address as given and counts a URL as a held picture only when it
// ends in ".jpg". That rule makes the linked-thumbnail case collapse to one image of the linked
// file.
class CPlainLinks : public IMarkdownLinks {
public:
    std::string Address(std::string_view url, bool) override { return std::string(url); }
    bool IsHeldPicture(std::string_view url) override { return url.ends_with(".jpg"); }
};

} // namespace

TEST(ExchangeTime, TheFormsOtherProgramsWriteAreRead)
{
    // Each case pairs a text with the expected seconds, or nullopt when it must be refused. Trace:
    // "2013-07-30T22:52:04+02:00" less two hours is 20:52:04 UTC, the same instant as the first
    // case. The form without seconds reads 20:52:00, which is 4 seconds less: 1375217520.
    const std::pair<const char*, std::optional<int64_t>> cases[] = {
        {"20130730T205204Z", 1375217524},          // Evernote
        {"20130730T205204", 1375217524},           // no zone: UTC
        {"20130730t205204z", 1375217524},
        {"2013-07-30T20:52:04Z", 1375217524},       // ISO 8601
        {"2013-07-30 20:52:04", 1375217524},
        {" 2013-07-30T20:52:04Z\n", 1375217524},    // blanks around it
        {"2013-07-30T22:52:04.1234567+02:00", 1375217524}, // Tomboy
        {"2013-07-30T16:52:04,5-04:00", 1375217524},       // a comma before the fraction
        {"2013-07-30T22:52:04+0200", 1375217524},
        {"2013-07-30T23:52:04+03", 1375217524},
        {"20130730T2052Z", 1375217520},            // no seconds
        {"2013-07-30", 1375142400},                // a date alone: midnight
        {"1969-12-31T23:59:59Z", -1},
        {"2000-02-29T00:00:00Z", 951782400},       // a leap day
        {"2001-02-29T00:00:00Z", std::nullopt},    // no such day
        {"2013-13-01", std::nullopt},
        {"2013-07-30T24:00:00Z", std::nullopt},
        {"2013-07-30T20:52:04+25:00", std::nullopt},
        {"last tuesday", std::nullopt},
        {"", std::nullopt},
        {"2013-07-30T20:52:04Zjunk", std::nullopt},
        {"2013-07-30T20:52:04.", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseExchangeTime(text), expected) << text;
    // Formatting and then parsing must give back the same value, including zero and a time before
    // 1970.
    for (int64_t t : {int64_t{0}, int64_t{1375217524}, int64_t{-1}, int64_t{951782400}, int64_t{253402300799}})
        EXPECT_EQ(ParseExchangeTime(FormatIsoUtc(t)), t) << FormatIsoUtc(t);
    // The exact form FormatIsoUtc writes: dashes, colons and a trailing Z.
    EXPECT_EQ(FormatIsoUtc(1375217524), "2013-07-30T20:52:04Z");
}

TEST(Md5, TheSuiteOfItsDefinition)
{
    // RFC 1321, appendix A.5.
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : cases) {
        EXPECT_EQ(Md5Hex(text), digest) << text;
        // Handed over a byte at a time, the same.
        CMd5 md5;
        for (char c : text)
            md5.Update(std::string_view(&c, 1));
        EXPECT_EQ(md5.FinishHex(), digest) << text;
    }
}

TEST(MarkdownText, WhatIsTextAndInWhichEncoding)
{
    // DecodeTextFile returns UTF-8, or nullopt for binary. A leading byte order mark is dropped
    // and, for UTF-16, sets the byte order. Input that is not valid UTF-8 is read as Windows-1252.
    // A NUL marks the file as binary only within the first 8 KB, so the 9000-byte case is kept
    // whole.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"plain", "plain"},
        {"\xEF\xBB\xBFwith a mark", "with a mark"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},                  // Windows-1252
        {std::string("\xFF\xFEh\0i\0", 6), "hi"},                       // UTF-16LE
        {std::string("\xFE\xFF\0h\0i", 6), "hi"},                       // UTF-16BE
        {std::string("GIF89a\0\0", 8), std::nullopt},                   // a NUL: binary
        {"bad \x81 byte", std::nullopt},                                // neither UTF-8 nor Windows-1252
        {std::string(9000, 'x') + std::string(1, '\0'), std::string(9000, 'x') + std::string(1, '\0')}, // a NUL past 8 KB
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(DecodeTextFile(bytes), text) << bytes.substr(0, 20);
}

TEST(MarkdownText, FrontMatterGivesTitleTagsTimesAndPriority)
{
    // An empty string in the expected fields means the key was absent.
    const struct {
        const char* text;
        const char* title;
        std::vector<std::string> tags;
        const char* created;
        const char* priority;
        const char* body;
    } cases[] = {
        {"No front matter\n", "", {}, "", "", "No front matter\n"},
        {"---\ntitle: Plain\n---\nBody\n", "Plain", {}, "", "", "Body\n"},
        {"---\r\ntitle: \"Quoted \\\"q\\\" \\u00e9\"\r\n...\r\nBody", "Quoted \"q\" \xC3\xA9", {}, "", "", "Body"},
        {"---\ntitle: 'It''s'\ntags: [a, \"b, c\", '#d']\n---\n", "It's", {"a", "b, c", "d"}, "", "", ""},
        {"---\ntags:\n  - one\n  - \"two\"\ntag: three # comment\n---\n", "", {"one", "two", "three"}, "", "", ""},
        {"---\nkeywords: x, y\ndate: 2020-01-02\npriority: High\n---\n", "", {"x", "y"}, "2020-01-02", "High", ""},
        {"---\naliases:\n  - not a tag\ncreated: 2021-01-01T00:00:00Z\n---\n", "", {}, "2021-01-01T00:00:00Z", "", ""},
        // A rule with no end is text, not front matter.
        {"---\nnot closed\n", "", {}, "", "", "---\nnot closed\n"},
    };
    for (const auto& c : cases) {
        const CFrontMatter front = SplitFrontMatter(c.text);
        EXPECT_EQ(front.title, c.title) << c.text;
        EXPECT_EQ(front.tags, c.tags) << c.text;
        EXPECT_EQ(front.created, c.created) << c.text;
        EXPECT_EQ(front.priority, c.priority) << c.text;
        EXPECT_EQ(front.body, c.body) << c.text;
    }
    // What an export writes reads back the same.
    for (const char* title : {"a \"quoted\" \\ title", "line\nbreak", "tab\there", "日本語 \U0001F600", ": # - [x]"}) {
        // Titles holding quotes, backslashes, line breaks, tabs, non-ASCII text and YAML
        // punctuation must read back unchanged after YamlQuoted.
        const CFrontMatter front = SplitFrontMatter("---\ntitle: " + YamlQuoted(title) + "\n---\n");
        EXPECT_EQ(front.title, title);
    }
}

TEST(ImportHtml, WhatRunsIsLeftOutAndTheRestKept)
{
    const std::pair<const char*, const char*> cases[] = {
        {"<p>Hello <b>world</b></p>", "<p>Hello <b>world</b></p>"},
        {"<div onclick=\"x()\" style=\"color: red\">a</div>", "<div style=\"color: red\">a</div>"},
        {"<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\" JaVa\tScRiPt:alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\"data:text/html,<script>\">x</a>", "<a>x</a>"},
        {"<img src=\"data:image/png;base64,AAAA\">", "<img src=\"data:image/png;base64,AAAA\">"},
        {"<script>alert(1)</script><p>after</p>", "<p>after</p>"},
        {"<iframe src=\"https://x\"></iframe><object data=\"x\"></object><embed src=\"x\">ok", "ok"},
        {"<style>p{}</style><custom-tag>inner</custom-tag>", "inner"}, // the parser puts these in the head
        {"<en-note><div>in <en-todo checked=\"true\"/>done <en-todo/>open</div></en-note>",
         "<div>in \xE2\x98\x91" "done \xE2\x98\x90" "open</div>"},
        {"<p><en-media hash=\"x\" type=\"image/png\"/></p>", "<p>[media]</p>"},
        {"<img src=\"pic.png\" alt=\"a\"><img src=\"https://web/x.png\">",
         "[picture pic.png]<img src=\"https://web/x.png\">"},
        {"<a href=\"files/doc.pdf\">doc</a> <a href=\"https://web\">web</a> <a href=\"#top\">top</a>",
         "<a href=\"copied/files/doc.pdf\">doc</a> <a href=\"https://web\">web</a> <a href=\"#top\">top</a>"},
        {"<p>a &amp; b &lt; c &quot;d&quot;</p>", "<p>a &amp; b &lt; c \"d\"</p>"},
        {"<p title='say \"hi\"'>x</p>", "<p title=\"say &quot;hi&quot;\">x</p>"},
    };
    CNoHooks hooks;
    for (const auto& [html, expected] : cases)
        EXPECT_EQ(ConvertImportedHtml(html, hooks).html, expected) << html;
    // PlainTextOfHtml turns blocks and br into line breaks and collapses runs of blanks to one,
    // except inside pre. Table cells are joined by a space and rows by a line break.
    const std::pair<const char*, const char*> texts[] = {
        {"<div>one</div><div>two  <b>three</b>\n four</div>", "one\ntwo three four"},
        {"a<br>b<p>c</p>d", "a\nb\nc\nd"},
        {"<table><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></table>", "1 2\n3"},
        {"<pre>x   y\n  z</pre>", "x   y\n  z"},
        {"<ul><li>\xE2\x98\x90 task</li></ul>", "\xE2\x98\x90 task"},
    };
    for (const auto& [html, text] : texts)
        EXPECT_EQ(PlainTextOfHtml(html), text) << html;
}

TEST(HtmlToMarkdown, TheEditorsMarkupBecomesMarkdown)
{
    // Blocks are separated by a blank line, and br becomes a backslash line end, with a trailing
    // br dropped. Characters with Markdown meaning are escaped, while u and sup stay as HTML.
    // Spaces inside i move outside the asterisks. A nested list follows a blank line, indented two
    // spaces, and ol start="3" continues from 3.
    const std::pair<const char*, const char*> cases[] = {
        {"<div>Line one</div><div>Line two</div>", "Line one\n\nLine two"},
        {"<p>a<br>b<br><br>c<br></p>", "a\\\nb\\\n\\\nc"},
        {"<b>bold</b> <i> italic </i> <s>gone</s> <code>a`b</code>", "**bold**  *italic*  ~~gone~~ ``a`b``"},
        {"<u>under</u><sup>2</sup>", "<u>under</u><sup>2</sup>"},
        {"<p>*not* _emphasis_ [x] &lt;tag&gt; a|b \\ #1 &amp;copy;</p>",
         "\\*not\\* \\_emphasis\\_ \\[x\\] \\<tag\\> a\\|b \\\\ #1 \\&copy;"},
        {"<p># not a heading</p><p>- not a list</p><p>3. not a number</p>",
         "\\# not a heading\n\n\\- not a list\n\n3\\. not a number"},
        {"<h1>Title</h1><h3>Sub <i>x</i></h3>", "# Title\n\n### Sub *x*"},
        {"<ul><li>a</li><li>b<ul><li>c</li></ul></li></ul>", "- a\n- b\n\n  - c"},
        {"<ol start=\"3\"><li>x</li><li>y</li></ol>", "3. x\n4. y"},
        {"<ul><li>\xE2\x98\x90 open</li><li>\xE2\x98\x91 done</li></ul>", "- [ ] open\n- [x] done"},
        {"<blockquote><p>q1</p><p>q2</p></blockquote>", "> q1\n>\n> q2"},
        {"<pre>if (a) {\n  ```\n}</pre>", "````\nif (a) {\n  ```\n}\n````"},
        {"<hr>", "---"},
        {"<a href=\"https://x.org/a b\">link</a>", "[link](<https://x.org/a b>)"},
        {"<a href=\"javascript:x\">text</a>", "text"},
        {"<img src=\"p.png\" alt=\"alt [1]\">", "![alt \\[1\\]](p.png)"},
        {"<a href=\"big.jpg\"><img src=\"thm.jpg\" width=\"1\"></a>", "![big.jpg](big.jpg)"},
        {"<table><tr><th>A</th><th>B</th></tr><tr><td>1</td></tr><tr><td>x|y</td><td>l1<br>l2</td></tr></table>",
         "| A | B |\n| --- | --- |\n| 1 |  |\n| x\\|y | l1<br>l2 |"},
        {"<script>x()</script><style>p{}</style>kept", "kept"},
    };
    CPlainLinks links;
    for (const auto& [html, markdown] : cases)
        EXPECT_EQ(HtmlToMarkdown(html, links), markdown) << html;
}

TEST(ImportSession, TheFingerprintIsFoundInAPageHowEverItWasSaved)
{
    // The fingerprint is the content of the meta named quillnote-source, found regardless of tag
    // case or attribute order. It is empty when that meta is absent or has no content.
    const std::pair<const char*, const char*> cases[] = {
        {"<head><meta name=\"quillnote-source\" content=\"enex:abc\"></head>", "enex:abc"},
        {"<HEAD><META content=\"tomboy:1\" name=\"quillnote-source\"></HEAD>", "tomboy:1"},
        {"<head><meta name=\"other\" content=\"x\"></head>", ""},
        {"<head><meta name=\"quillnote-source\"></head>", ""},
    };
    for (const auto& [page, fingerprint] : cases)
        EXPECT_EQ(FingerprintOfPage(page), fingerprint) << page;
    // SafeAttachmentName keeps only the last part after "/" or "\", turns a tab into "_", and
    // trims a trailing dot and blank. An empty name or ".." becomes "file".
    const std::pair<const char*, const char*> names[] = {
        {"photo.jpg", "photo.jpg"}, {"../../etc/passwd", "passwd"}, {"a\\b.txt", "b.txt"},
        {"", "file"},               {"..", "file"},                 {"tab\there. ", "tab_here"},
    };
    for (const auto& [name, safe] : names)
        EXPECT_EQ(SafeAttachmentName(name), safe) << name;
}

TEST(CdataMender, OnlyTheBrokenFormInsideCdataChanges)
{
    // Inside a section, "]]<![CDATA[>" becomes "]]]]><![CDATA[>". In the first case, the text
    // "a]]>b" is then split across two valid sections.
    const std::pair<const char*, const char*> cases[] = {
        // Inside a CDATA section: mended.
        {"<c><![CDATA[a]]<![CDATA[>]]>b]]></c>", "<c><![CDATA[a]]]]><![CDATA[>b]]></c>"},
        {"<![CDATA[]]<![CDATA[>]]>]]<![CDATA[>]]>]]>", "<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]>"},
        // Outside CDATA it is right as it is: the text "]]" and a section holding ">".
        {"<c>a]]<![CDATA[>]]>b</c>", "<c>a]]<![CDATA[>]]>b</c>"},
        // The usual split, and brackets that end nothing.
        {"<![CDATA[a]]]]><![CDATA[>b]]>", "<![CDATA[a]]]]><![CDATA[>b]]>"},
        {"<![CDATA[x]]y]]]>]]<![CDATA[>]]>", "<![CDATA[x]]y]]]>]]<![CDATA[>]]>"},
        // A comment is no CDATA section, nor is what it holds.
        {"<!-- <![CDATA[ -->]]<![CDATA[>]]>", "<!-- <![CDATA[ -->]]<![CDATA[>]]>"},
        {"", ""},
    };
    for (const auto& [input, mended] : cases) {
        // Whole, and a byte at a time: the same.
        for (size_t piece : {size_t{1}, size_t{2}, size_t{5}, size_t{1000}}) {
            CCdataMender mender;
            std::string out;
            const std::string_view text(input);
            for (size_t at = 0; at < text.size(); at += piece)
                mender.Feed(text.substr(at, piece), out);
            // Finish comes after the last Feed and may append to out what was still held back.
            mender.Finish(out);
            EXPECT_EQ(out, mended) << input << " in pieces of " << piece;
        }
    }
}
