// Mailing a note: what the user's mail program is handed, checked against a
// stand-in xdg-email that writes down the arguments it was started with.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/TextCodec.h"
#include "tests/support/TestUtil.h"
#include "tools/NoteMail.h"

namespace {

// A page as the note file holds it: FF FE and UTF-16LE, CR LF lines.
std::string NoteFile(const std::string& html)
{
    return EncodeUtf16File(html);
}

// The arguments the stand-in was given, split at its NUL separators.
std::vector<std::string> SplitArgs(const std::string& bytes)
{
    std::vector<std::string> args;
    size_t start = 0;
    for (size_t nul = bytes.find('\0'); nul != std::string::npos; nul = bytes.find('\0', start)) {
        args.push_back(bytes.substr(start, nul - start));
        start = nul + 1;
    }
    return args;
}

// A folder on PATH holding a stand-in xdg-email that records its arguments
// and, as a mail program reads them, a copy of each attachment (the n-th in
// "xdg-email.files/n/"): the staged files go once it has returned.
class CFakeMailProgram {
public:
    CFakeMailProgram() : m_oldPath(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        ::mkdir((m_dir / "bin").c_str(), 0755);
        const std::string script = m_dir / "bin/xdg-email";
        WriteBytes(script, "#!/bin/sh\n"
                           "n=0; prev=\n"
                           "for a in \"$@\"; do\n"
                           "  if [ \"$prev\" = --attach ]; then\n"
                           "    n=$((n+1)); mkdir -p \"$0.files/$n\"; cp -- \"$a\" \"$0.files/$n/\" 2>/dev/null\n"
                           "  fi; prev=$a\n"
                           "done\n"
                           "printf '%s\\0' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n");
        ::chmod(script.c_str(), 0755);
        ::setenv("PATH", (m_dir / "bin:" + m_oldPath).c_str(), 1);
    }
    ~CFakeMailProgram() { ::setenv("PATH", m_oldPath.c_str(), 1); }
    // Waits for the stand-in to have run; its arguments.
    std::vector<std::string> Args() const
    {
        const std::string file = m_dir / "bin/xdg-email.args";
        for (int i = 0; i < 1000 && ::access(file.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return SplitArgs(ReadBytes(file));
    }
    // What the mail program read of the n-th attachment (from 0), `path` as it was handed over.
    std::string Received(size_t n, const std::string& path) const
    {
        const std::string name = path.substr(path.rfind('/') + 1);
        return ReadBytes(m_dir / ("bin/xdg-email.files/" + std::to_string(n + 1) + "/" + name));
    }
    std::string Temp() const { return m_dir / "tmp"; }
    const CTempDir& Dir() const { return m_dir; }

private:
    CTempDir m_dir;
    std::string m_oldPath;
};

std::vector<std::string> Attached(const std::vector<std::string>& args)
{
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--attach")
            out.push_back(args[i + 1]);
    return out;
}

std::string ArgAfter(const std::vector<std::string>& args, const std::string& flag)
{
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == flag)
            return args[i + 1];
    return "<none>";
}

std::string BaseName(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

TEST(NoteMail, TheNoteSourceIsItsLinesTrimmedAndJoined)
{
    EXPECT_EQ(JoinedNoteSource(NoteFile("<html>\r\n  <body>\r\n\tHello  world \r\n</body></html>")),
              "<html><body>Hello  world</body></html>");
    EXPECT_EQ(JoinedNoteSource(NoteFile("Caf\xC3\xA9 \xE2\x82\xAC")), "Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(JoinedNoteSource(""), "");
}

// Every link into the note's files folder is attached under the name the
// file was inserted with, whatever case the engine wrote the tag in.
TEST(NoteMail, LinkedFilesAreAttachedUnderTheirOwnNames)
{
    const std::string bin = "/store/html/bin";
    struct Case {
        const char* page;
        std::vector<std::string> paths;
        std::vector<std::string> names;
    } cases[] = {
        {"<p>none</p><a href=\"http://x/y_z\">web</a>", {}, {}},
        {"<A href=\"bin/17_report.pdf\">r</A>", {bin + "/17_report.pdf"}, {"report.pdf"}},
        {"<a href=\"bin/17_report.pdf\" target=\"_blank\">r</a>", {bin + "/17_report.pdf"}, {"report.pdf"}},
        {"<A HREF=\"bin/17_my%20file_v2.txt\">f</A>", {bin + "/17_my file_v2.txt"}, {"my file_v2.txt"}},
        {"<a href=\"bin/17_caf%C3%A9%20cr%C3%A8me.jpg\"><img src=\"bin/17_t.jpg\"></a>",
         {bin + "/17_caf\xC3\xA9 cr\xC3\xA8me.jpg"},
         {"caf\xC3\xA9 cr\xC3\xA8me.jpg"}},
        {"<a href=\"bin/17_na\xC3\xAFve.doc\">x</a>", {bin + "/17_na\xC3\xAFve.doc"}, {"na\xC3\xAFve.doc"}},
        {"<a href=\"bin/17_a&amp;b.txt\">x</a>", {bin + "/17_a&b.txt"}, {"a&b.txt"}},
        {"<a href=\"bin/nounderscore.txt\">x</a>", {}, {}},
        {"<a href=\"bin/17_a.txt\">1</a><a href=\"bin/17_a.txt\">2</a>",
         {bin + "/17_a.txt", bin + "/17_a.txt"},
         {"a.txt", "a.txt"}},
        // Names that would reach outside the folder attach nothing.
        {"<a href=\"bin/17_x%2F..%2F..%2F.ssh%2Fid_rsa\">k</a><a href=\"bin/../17_y\">k</a>", {}, {}},
    };
    for (const Case& c : cases) {
        MailRequest request;
        AddLinkedFiles(request, c.page, bin);
        EXPECT_EQ(request.m_paths, c.paths) << c.page;
        EXPECT_EQ(request.m_names, c.names) << c.page;
    }
}

// Links the engine did not write itself (a page made elsewhere, pasted HTML)
// were missed: another attribute before href, single quotes, no quotes, a
// picture shown by src. The page is read as a browser reads it.
TEST(NoteMail, FilesAreFoundAsABrowserReadsThePage)
{
    const std::string bin = "/store/html/bin";
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<div>";
    struct Case {
        std::string page;
        std::vector<std::string> names; // each at bin + "/17_" + name
    } cases[] = {
        {"<a title=\"x\" href=\"bin/17_a.pdf\">r</a>", {"a.pdf"}},
        {"<a href='bin/17_a.pdf'>r</a>", {"a.pdf"}},
        {"<a href=bin/17_a.pdf>r</a>", {"a.pdf"}},
        {"<a\nclass=x\thref = \"bin/17_a.pdf\">r</a>", {"a.pdf"}},
        {"<a title='say \"hi\" > there' href=\"bin/17_a.pdf\">r</a>", {"a.pdf"}},
        {"<a href=\"bin/17_a&amp;b.jpg\">r</a><a href=\"bin/17_c&#38;d.jpg\">r</a>", {"a&b.jpg", "c&d.jpg"}},
        {"<img src=\"bin/17_p.png\"><IMG SRC='bin/17_q.gif'>", {"p.png", "q.gif"}},
        {"<a href=\"./bin/17_a.pdf\">r</a>", {"a.pdf"}},
        {"<p title=\"<a href='bin/17_no.pdf'>\">text</p><!-- <a href=\"bin/17_no.pdf\"> -->", {}},
        {"<a href=\"http://example.org/bin/17_no.pdf\">r</a><a data-x=\"bin/17_no.pdf\">r</a>", {}},
        // A picture shown by its thumbnail inside a link to it is its one file.
        {"<a href=\"bin/17_big.jpg\"><img src=\"bin/17_thm_big.jpg\"></a>", {"big.jpg"}},
        // Like a browser, the parser takes elements only so deep, and a page
        // nested past that costs it no time; what lies that deep is not read.
        {deep + "<a href=\"bin/17_deep.pdf\">r</a>", {}},
    };
    for (const Case& c : cases) {
        MailRequest request;
        AddLinkedFiles(request, c.page, bin);
        std::vector<std::string> paths;
        for (const std::string& name : c.names)
            paths.push_back(bin + "/17_" + name);
        EXPECT_EQ(request.m_paths, paths) << c.page;
        EXPECT_EQ(request.m_names, c.names) << c.page;
    }
}

TEST(NoteMail, EachFormatSetsTheBodyAndTheNoteAttachment)
{
    const std::string source = "<html><body><b>Hi</b><a href=\"bin/5_plan.odt\">plan</a></body></html>";
    const MailRequest plain =
        ComposeNoteMail(MailPlainText, "Trip", source, "Hi plan", "/s/html/5.htm", "/s/bin", "/s");
    EXPECT_EQ(plain.m_subject, "Trip");
    EXPECT_EQ(plain.m_body, "Hi plan");
    EXPECT_FALSE(plain.m_hasHtmlBody);
    EXPECT_EQ(plain.m_names, std::vector<std::string>{"plan.odt"});

    const MailRequest html = ComposeNoteMail(MailHtml, "Trip", source, "Hi plan", "/s/html/5.htm", "/s/bin", "/s");
    EXPECT_TRUE(html.m_hasHtmlBody);
    EXPECT_EQ(html.m_htmlBody, source);
    EXPECT_EQ(html.m_body, "Hi plan") << "the plain text goes beside the HTML";

    for (int format : {static_cast<int>(MailAttachment), 7, -1}) {
        const MailRequest att = ComposeNoteMail(format, "Trip", source, "Hi plan", "/s/html/5.htm", "/s/bin", "/s");
        EXPECT_EQ(att.m_body, "Note has been attached.");
        EXPECT_EQ(att.m_paths, (std::vector<std::string>{"/s/html/5.htm", "/s/bin/5_plan.odt"}));
        EXPECT_EQ(att.m_names, (std::vector<std::string>{"Trip.htm", "plan.odt"}));
    }
    const MailRequest bare = ComposeNoteMail(MailPlainText, "T", "<p>x</p>", "x", "/n.htm", "/b", "/");
    EXPECT_TRUE(bare.m_paths.empty());
}

// The whole path: files staged under their display names, the program
// started with an argument vector that no blank, quote or accent can split.
TEST(NoteMail, TheMailProgramGetsSubjectBodyAndFilesUnderTheirNames)
{
    CFakeMailProgram program;
    ::mkdir(program.Temp().c_str(), 0700);
    const CTempDir& store = program.Dir();
    ::mkdir((store / "bin").c_str(), 0755);
    WriteBytes(store / "bin/9_my file.txt", "first");
    WriteBytes(store / "bin/9_caf\xC3\xA9.txt", "second");
    WriteBytes(store / "9.htm", NoteFile("<html><body>x</body></html>"));
    const std::string source = JoinedNoteSource(ReadBytes(store / "9.htm")) +
                               "<A href=\"bin/9_my%20file.txt\">a</A><a href=\"bin/9_caf%C3%A9.txt\">b</a>"
                               "<a href=\"bin/9_gone.txt\">c</a>";
    const std::string title = "Plan \"B\"; $(touch pwned) 'Z\xC3\xBCrich'";
    const MailRequest request =
        ComposeNoteMail(MailAttachment, title, source, "x", store / "9.htm", store / "bin", store.Path());
    std::string error;
    ASSERT_TRUE(SendWithMailProgram(request, "xdg-email", program.Temp(), error)) << error;
    const std::vector<std::string> args = program.Args();
    EXPECT_EQ(ArgAfter(args, "--subject"), title);
    EXPECT_EQ(ArgAfter(args, "--body"), "Note has been attached.");
    EXPECT_EQ(args.front(), "--utf8");
    const std::vector<std::string> files = Attached(args);
    // A file that is gone is left out: the mail program is handed only the copies it can read.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(BaseName(files[0]), title + ".htm");
    EXPECT_EQ(program.Received(0, files[0]), ReadBytes(store / "9.htm"));
    EXPECT_EQ(BaseName(files[1]), "my file.txt");
    EXPECT_EQ(program.Received(1, files[1]), "first");
    EXPECT_EQ(BaseName(files[2]), "caf\xC3\xA9.txt");
    EXPECT_EQ(program.Received(2, files[2]), "second");
    EXPECT_NE(::access((store / "pwned").c_str(), F_OK), 0);
}

// A note that linked bin/9_sunset.jpg, a symbolic link to the user's SSH key,
// mailed the key; so did a bin or html folder that was a link. Only the
// store's own regular files go, and their staged copies are removed once the
// mail program has them.
TEST(NoteMail, OnlyTheStoresOwnRegularFilesAreAttachedAndTheirCopiesGo)
{
    namespace fs = std::filesystem;
    const fs::path kSunset = "html/bin/9_sunset.jpg";
    CTempDir home;
    WriteBytes(home / "id_rsa", "SECRET KEY");
    fs::create_directories(home / "elsewhere");
    WriteBytes(home / "elsewhere/9_photo.jpg", "SECRET PHOTO");
    WriteBytes(home / "elsewhere/9.htm", NoteFile("<html>SECRET PAGE</html>"));
    // What each case puts at a name the page links (bin/9_sunset.jpg), or in place of a folder.
    struct Case {
        const char* what;
        std::function<void(const fs::path& store)> make;
        std::vector<std::string> attached; // display names
    } cases[] = {
        {"a link to a file outside",
         [&](const fs::path& store) { fs::create_symlink(home / "id_rsa", store / kSunset); },
         {"t.htm", "own.txt"}},
        {"a link to a file inside",
         [&](const fs::path& store) { fs::create_symlink(store / "html/bin/9_own.txt", store / kSunset); },
         {"t.htm", "own.txt"}},
        {"a hard link is the store's own file",
         [&](const fs::path& store) { fs::create_hard_link(store / "html/bin/9_own.txt", store / kSunset); },
         {"t.htm", "own.txt", "sunset.jpg"}},
        {"a pipe", [&](const fs::path& store) { ::mkfifo((store / kSunset).c_str(), 0600); }, {"t.htm", "own.txt"}},
        {"a folder", [&](const fs::path& store) { fs::create_directory(store / kSunset); }, {"t.htm", "own.txt"}},
        {"the note page a link",
         [&](const fs::path& store) {
             fs::remove(store / "html/9.htm");
             fs::create_symlink(home / "elsewhere/9.htm", store / "html/9.htm");
         },
         {"own.txt"}},
        {"the bin folder a link",
         [&](const fs::path& store) {
             fs::remove_all(store / "html/bin");
             fs::create_directory_symlink(home / "elsewhere", store / "html/bin");
         },
         {"t.htm"}},
        {"the html folder a link",
         [&](const fs::path& store) {
             fs::remove_all(store / "html");
             fs::create_directory_symlink(home / "elsewhere", store / "html");
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFakeMailProgram program;
        ::mkdir(program.Temp().c_str(), 0700);
        const std::string store = program.Dir() / "store";
        fs::create_directories(store + "/html/bin");
        WriteBytes(store + "/html/9.htm", NoteFile("<html>page</html>"));
        WriteBytes(store + "/html/bin/9_own.txt", "own");
        c.make(store);
        const std::string source =
            "<a href=\"bin/9_own.txt\">own</a><img src=\"bin/9_sunset.jpg\"><a href=\"bin/9_photo.jpg\">p</a>";
        const MailRequest request =
            ComposeNoteMail(MailAttachment, "t", source, "x", store + "/html/9.htm", store + "/html/bin", store);
        std::string error;
        ASSERT_TRUE(SendWithMailProgram(request, "xdg-email", program.Temp(), error)) << error;
        const std::vector<std::string> files = Attached(program.Args());
        std::vector<std::string> names;
        for (size_t i = 0; i < files.size(); ++i) {
            names.push_back(BaseName(files[i]));
            EXPECT_EQ(files[i].rfind(program.Temp() + "/quillnote-mail-", 0), 0u) << files[i];
            EXPECT_EQ(program.Received(i, files[i]).find("SECRET"), std::string::npos) << files[i];
        }
        EXPECT_EQ(names, c.attached);
        // Handed over: the staged copies go.
        for (int i = 0; i < 500 && !fs::is_empty(program.Temp()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(fs::is_empty(program.Temp()));
    }
    EXPECT_EQ(ReadBytes(home / "id_rsa"), "SECRET KEY");
}

// Copies a run left behind (it ended while the mail program ran) go at the
// next start; nothing else in the shared folder is touched.
TEST(NoteMail, StaleAttachmentFoldersGoAtTheNextStart)
{
    namespace fs = std::filesystem;
    CTempDir root, victim;
    WriteBytes(victim / "keep.txt", "the user's");
    fs::create_directories(root / "quillnote-mail-a1b2c3/2");
    WriteBytes(root / "quillnote-mail-a1b2c3/2/photo.jpg", "copy");
    fs::create_directory_symlink(victim.Path(), root / "quillnote-mail-linked");
    WriteBytes(root / "quillnote-mail-file", "not a folder");
    fs::create_directories(root / "quillnote-other");
    RemoveStaleMailStaging(root.Path());
    EXPECT_FALSE(fs::exists(root / "quillnote-mail-a1b2c3"));
    EXPECT_EQ(ReadBytes(victim / "keep.txt"), "the user's");
    EXPECT_TRUE(fs::exists(root / "quillnote-mail-file"));
    EXPECT_TRUE(fs::exists(root / "quillnote-other"));
}

TEST(NoteMail, HtmlGoesAsAPageBesideThePlainText)
{
    CFakeMailProgram program;
    ::mkdir(program.Temp().c_str(), 0700);
    const MailRequest request =
        ComposeNoteMail(MailHtml, "A/B", "<html><body><b>bold</b></body></html>", "bold", "/n.htm", "/b", "/");
    std::string error;
    ASSERT_TRUE(SendWithMailProgram(request, "xdg-email", program.Temp(), error)) << error;
    const std::vector<std::string> args = program.Args();
    EXPECT_EQ(ArgAfter(args, "--body"), "bold");
    const std::vector<std::string> files = Attached(args);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(BaseName(files[0]), "A_B.htm");
    EXPECT_NE(program.Received(0, files[0]).find("<b>bold</b>"), std::string::npos);
}

TEST(NoteMail, WithoutAMailProgramNothingStartsAndTheReasonIsGiven)
{
    CTempDir temp;
    const std::string oldPath = std::getenv("PATH");
    ::setenv("PATH", (temp / "nothing-here").c_str(), 1);
    std::string error;
    const MailRequest request = ComposeNoteMail(MailPlainText, "T", "", "x", "/n.htm", "/b", "/");
    EXPECT_FALSE(SendWithMailProgram(request, "xdg-email", temp.Path(), error));
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_NE(error.find("xdg-email"), std::string::npos);
}

} // namespace
