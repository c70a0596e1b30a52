// The Insert commands and Find on the real window and WebKit: each dialog is
// filled through its controls, its buttons pressed, and the note's saved
// file read back.
#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <functional>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/clrpicker.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "ui/app/MainFrame.h"
#include "ui/dialogs/DlgAddTable.h"
#include "ui/dialogs/DlgHyperlink.h"
#include "ui/dialogs/DlgPicture.h"
#include "ui/dialogs/DlgSelectLink.h"
#include "ui/dialogs/FileChooser.h"
#include "ui/dialogs/FindBar.h"
#include "ui/views/HTMLNoteView.h"
#include "notes/InsertHtml.h"
#include "ui/views/NotePane.h"
#include "platform/TextCodec.h"
#include "platform/wx/HtmlEngine.h"
#include "store/NoteDatabase.h"
#include "store/StoreUrl.h"
#include "tests/gui/DialogDriving.h"
#include "tests/gui/GuiTestUtil.h"

namespace {

// SetSelection alone sends no wxEVT_CHOICE, so the event a user's choice would send is raised by
// hand to make the dialog's handler run.
void Choose(wxChoice& choice, int index)
{
    choice.SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice.GetId());
    event.SetInt(index);
    event.SetEventObject(&choice);
    choice.ProcessWindowEvent(event);
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // Counts without overlap: the search resumes after each match, so "aaaa" holds "aa" twice.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// A JPEG of `width` x `height`, red on the left half and blue on the right.
std::string MakeJpeg(int width, int height)
{
    // Integer division picks the half, so for 400 x 300 columns 0 to 199 are red and columns 200
    // to 399 are blue.
    const unsigned char red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};
    std::vector<unsigned char> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* rgb = x < width / 2 ? red : blue;
            pixels.insert(pixels.end(), rgb, rgb + 3);
        }
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // A pitch of 0 lets TurboJPEG take width * 3 as the row length. The picture test compares a
    // source file with a second call of this function, so it relies on the same input giving the
    // same bytes.
    const int rc = tjCompress2(handle, pixels.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_444, 90, 0);
    EXPECT_EQ(rc, 0) << tjGetErrorStr2(handle);
    // The library allocates the output buffer, which is freed with tjFree once it has been copied.
    std::string bytes(reinterpret_cast<const char*>(out), size);
    tjFree(out);
    tjDestroy(handle);
    return bytes;
}

// A window on one note ("Target", "<p>Start</p>") with the caret at the end
// of its text and the note's editor taking the commands.
class CInsertWindow {
public:
    explicit CInsertWindow(const std::string& body = "<p>Start</p>", bool editable = true)
    {
        id = window.AddStoreNote("Target", body);
        // The lock is written to the database file before Open, because Open drops the prepared
        // store and the window reads what is on disk.
        if (!editable) {
            window.PreparedStore().SetNoteEditable(*window.PreparedStore().FindNoteById(id), false);
            EXPECT_TRUE(window.PreparedStore().WriteDatabase());
        }
        window.Open();
        ShownPane()->m_view->Focus();
        // The insert commands act on the note's editor, so the test waits until the focus has
        // reached its document window before running any command.
        EXPECT_TRUE(PumpUntil([] { return Ctx().focusedDocWindow != nullptr; }, 3000));
        // The caret goes to the end of the last element, or of the body when it is empty, so
        // insertions land after "Start".
        EXPECT_TRUE(ShownEngine()->RunScript(
            "getSelection().selectAllChildren(document.body.lastElementChild || document.body);"
            "getSelection().collapseToEnd(); true"));
    }

    // The note written out now, as its file holds it.
    std::string SavedHtml()
    {
        // The pane saves first, so the file holds what the engine holds at this moment.
        ShownPane()->Save(true);
        return DecodeUtf16File(window.NoteFileBytes(id, ".htm"));
    }
    std::string BinFile(const std::string& name) const { return Ctx().database.BinFolder() + "/" + name; }
    // Copies in the bin folder are named with this prefix; for example, note 5 and "Photo.jpg"
    // give "5_Photo.jpg".
    std::string Prefix() const { return std::to_string(id) + "_"; }
    // Returns whether the command ran. A disabled command returns false, as the lock test checks.
    bool Run(int command) { return window.frame->Commands().Run(command); }

    CWindowFixture window;
    long long id = 0;
};

TEST(Inserting, TableOfThreeRowsInTheFirstFormatHasASilverHeaderAndWhiteRows)
{
    CInsertWindow note;
    // The setting keeps red in its lowest byte, so it is unpacked from the low end as red, green
    // and blue before it is compared with the picker.
    const uint32_t bodyBackground = Ctx().database.Settings().BackgroundColor();
    CFillDialog<CDlgAddTable> fill([bodyBackground](CDlgAddTable& dialog) {
        // It starts at 2 x 2 with a border of 1 and the first format.
        EXPECT_EQ(dialog.GetTitle(), "Insert Table");
        EXPECT_EQ(dialog.RowsEdit()->GetValue(), 2);
        EXPECT_EQ(dialog.ColumnsEdit()->GetValue(), 2);
        EXPECT_EQ(dialog.BorderEdit()->GetValue(), 1);
        EXPECT_EQ(dialog.RowsEdit()->GetMax(), 100);
        EXPECT_EQ(dialog.ColumnsEdit()->GetMax(), 10);
        EXPECT_EQ(dialog.FormatChoice()->GetSelection(), 0);
        EXPECT_EQ(dialog.FormatChoice()->GetString(2), "Gray Header");
        // Another format sets the colour buttons; the first sets them back.
        Choose(*dialog.FormatChoice(), 2);
        auto* bodyButton = dynamic_cast<wxColourPickerCtrl*>(dialog.FindWindow(CDlgAddTable::IDC_BODY_BACKGROUND));
        ASSERT_NE(bodyButton, nullptr);
        EXPECT_EQ(bodyButton->GetColour(), wxColour(bodyBackground & 0xFF, (bodyBackground >> 8) & 0xFF,
                                                    (bodyBackground >> 16) & 0xFF));
        // The dialog's Spec carries the same body colour that the picker shows.
        EXPECT_EQ(dialog.Spec().colours.bodyBackground, bodyBackground);
        Choose(*dialog.FormatChoice(), 0);
        EXPECT_EQ(bodyButton->GetColour(), *wxWHITE);
        // Three rows and a border of 2 are set directly before OK. The table keeps 2 columns,
        // giving one silver header row and two white rows.
        dialog.RowsEdit()->SetValue(3);
        dialog.BorderEdit()->SetValue(2);
        ClickButton(dialog, wxID_OK);
    });
    // wxTEST_DIALOG runs the command and hands each modal dialog it shows to the listed
    // expectations in order. A dialog that is never shown, or one more than expected, fails the
    // test.
    wxTEST_DIALOG(ASSERT_TRUE(note.Run(ID_INSERT_TABLE)), fill);

    const std::string html = note.SavedHtml();
    ASSERT_NE(html.find("<table border=\"2\" width=\"99%\" id=\"table"), std::string::npos) << html;
    EXPECT_NE(html.find("style=\"border-collapse: collapse\" bordercolor=\"#000000\""), std::string::npos);
    // 3 rows of 2 columns: the 2 header cells are silver #c0c0c0 and the other 4 are white.
    EXPECT_EQ(Count(html, "<tr>"), 3u) << html;
    EXPECT_EQ(Count(html, "<td bgcolor=\"#c0c0c0\"><font color=\"000000\">&nbsp;</font></td>"), 2u) << html;
    EXPECT_EQ(Count(html, "<td bgcolor=\"#ffffff\"><font color=\"000000\">&nbsp;</font></td>"), 4u) << html;
    // "Start" before the table shows the table went in at the caret that CInsertWindow placed.
    EXPECT_LT(html.find("Start"), html.find("<table")) << "put at the caret, after the text";
}

TEST(Inserting, HyperlinkRefusesAnEmptyUrlThenNamesTheLinkAfterItsUrl)
{
    CInsertWindow note;
    CFillDialog<CDlgHyperlink> fill([](CDlgHyperlink& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Create Hyperlink");
        EXPECT_EQ(dialog.TypeChoice()->GetSelection(), 0);
        EXPECT_EQ(dialog.UrlEdit()->GetValue(), "http://");
        EXPECT_EQ(dialog.UrlEdit()->GetInsertionPoint(), 7);
        // The fifth type replaces the web prefix by the secure one.
        dialog.UrlEdit()->SetValue("http://example.org/a?b=1&c=2");
        Choose(*dialog.TypeChoice(), 4);
        EXPECT_EQ(dialog.UrlEdit()->GetValue(), "https://example.org/a?b=1&c=2");
        // Blanks only: refused with the reason, and the dialog stays.
        const wxString url = dialog.UrlEdit()->GetValue();
        dialog.UrlEdit()->SetValue("   ");
        ClickButton(dialog, wxID_OK);
        // The refusal leaves the dialog open with no OK return code and no HTML built; the message
        // it shows is answered by `refused` below.
        EXPECT_NE(dialog.GetReturnCode(), wxID_OK);
        EXPECT_TRUE(dialog.Html().empty());
        dialog.UrlEdit()->SetValue(url);
        // A name of blanks only counts as no name, so the link text becomes the URL.
        dialog.NameEdit()->SetValue("  ");
        ClickButton(dialog, wxID_OK);
    });
    CExpectMessageHolding refused("Message", {"Error, URL field must be filled in"});
    // The hyperlink dialog comes first, then the message box it shows from inside its own modal
    // loop.
    wxTEST_DIALOG(ASSERT_TRUE(note.Run(ID_INSERT_HYPERLINK)), fill, refused);

    const std::string html = note.SavedHtml();
    // The & in the URL is written as &amp; in both the href and the link text.
    EXPECT_NE(html.find("<a href=\"https://example.org/a?b=1&amp;c=2\">https://example.org/a?b=1&amp;c=2</a>"),
              std::string::npos)
        << html;
    ASSERT_TRUE(PumpUntil([] { return ShownEngine()->HasFocus(); }, 3000)) << "the note takes the focus back";

    // What is typed next is plain text after the link, not more of the link.
    wxUIActionSimulator keys;
    // These are real key events, so they go wherever the focus is; the text reaches the page only
    // after the event loop runs, hence the wait.
    keys.Text("see");
    ASSERT_TRUE(PumpUntil([] { return ShownEngine()->BodyText().find("see") != std::string::npos; }, 5000));
    const std::string typed = note.SavedHtml();
    // "</a>see" shows the typed text lies outside the anchor.
    EXPECT_NE(typed.find("</a>see"), std::string::npos) << typed;
}

TEST(Inserting, CancelledDialogsInsertNothing)
{
    CInsertWindow note;
    // The baseline is taken after a save, so the comparison at the end sees the same
    // serialisation.
    const std::string before = note.SavedHtml();
    CFillDialog<CDlgHyperlink> link([](CDlgHyperlink& dialog) {
        dialog.UrlEdit()->SetValue("http://example.org");
        // Setting the return code instead of clicking makes the dialog's modal call return cancel.
        dialog.SetReturnCode(wxID_CANCEL);
    });
    CFillDialog<CDlgAddTable> table([](CDlgAddTable& dialog) { dialog.SetReturnCode(wxID_CANCEL); });
    CFillDialog<CDlgPicture> picture([](CDlgPicture& dialog) { dialog.SetReturnCode(wxID_CANCEL); });
    wxTEST_DIALOG(
        {
            ASSERT_TRUE(note.Run(ID_INSERT_HYPERLINK));
            ASSERT_TRUE(note.Run(ID_INSERT_TABLE));
            ASSERT_TRUE(note.Run(ID_INSERT_PICTURE));
        },
        link, table, picture);
    // The file chooser is replaced through the context, and an empty list is the answer a
    // cancelled chooser gives.
    Ctx().chooseFiles = [](const CFileChoice&) { return std::vector<std::string>{}; };
    ASSERT_TRUE(note.Run(ID_INSERT_ATTACHMENT));
    EXPECT_EQ(note.SavedHtml(), before);
}

TEST(Inserting, PictureIsCopiedIntoTheBinFolderWithItsThumbnail)
{
    CInsertWindow note;
    CTempDir source;
    const std::string photo = source / "Photo One.jpg";
    WriteBytes(photo, MakeJpeg(400, 300));
    const std::string text = source / "notes.txt";
    // A file that is not a picture still enables OK, since the button follows whether a path is
    // filled in; no preview is shown for it.
    WriteBytes(text, "not a picture");
    CFillDialog<CDlgPicture> fill([&](CDlgPicture& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Insert Picture");
        wxWindow* ok = dialog.FindWindow(wxID_OK);
        EXPECT_FALSE(ok->IsEnabled()) << "no file chosen yet";
        dialog.PathEdit()->SetValue(text);
        EXPECT_TRUE(ok->IsEnabled());
        EXPECT_FALSE(dialog.PreviewShown());
        // Browse fills the name in; the chooser offers pictures, then all files.
        Ctx().chooseFiles = [&](const CFileChoice& choice) {
            EXPECT_FALSE(choice.multiple);
            EXPECT_NE(choice.filter.Find("*.jpg"), wxNOT_FOUND);
            EXPECT_TRUE(choice.filter.EndsWith("All Files (*.*)|*.*"));
            return std::vector<std::string>{photo};
        };
        // Browse asks through Ctx().chooseFiles, which was just set to answer with the photo.
        ClickButton(dialog, CDlgPicture::IDC_BROWSE);
        EXPECT_EQ(dialog.Path(), photo);
        EXPECT_TRUE(dialog.PreviewShown());
        ClickButton(dialog, wxID_OK);
    });
    wxTEST_DIALOG(ASSERT_TRUE(note.Run(ID_INSERT_PICTURE)), fill);

    const std::string copy = note.Prefix() + "Photo One.jpg";
    const std::string thumbnail = note.Prefix() + "thm_Photo One.jpg";
    // The copy in the bin folder matches the source byte for byte.
    EXPECT_EQ(ReadBytes(note.BinFile(copy)), ReadBytes(photo));
    const std::string thumb = ReadBytes(note.BinFile(thumbnail));
    ASSERT_GT(thumb.size(), 2u);
    // \xFF\xD8 is the JPEG start-of-image marker, so the thumbnail is written as a JPEG.
    EXPECT_EQ(thumb.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(ReadBytes(photo), MakeJpeg(400, 300)) << "the source stays as it was";

    const std::string html = note.SavedHtml();
    const std::string width = std::to_string(Ctx().database.Settings().ThumbnailWidth());
    // The expected height is 3/4 of the thumbnail width, matching the 400 x 300 source; for
    // example, a width of 120 gives a height of 90.
    const std::string height = std::to_string(Ctx().database.Settings().ThumbnailWidth() * 3 / 4);
    // The space in the file name is %20-encoded in both href and src, and both paths are relative,
    // under bin/.
    EXPECT_NE(html.find("<a href=\"bin/" + note.Prefix() + "Photo%20One.jpg\"><img border=\"1\" src=\"bin/" +
                        note.Prefix() + "thm_Photo%20One.jpg\" width=\"" + width + "\" height=\"" + height +
                        "\"></a>"),
              std::string::npos)
        << html;
    // No absolute file: URL is left in the saved note.
    EXPECT_EQ(html.find("file:"), std::string::npos) << html;
}

TEST(Inserting, AttachmentsAreCopiedAndLinksPointWhereTheFilesLie)
{
    CInsertWindow note;
    CTempDir source;
    const std::string pdf = source / "Plan B.pdf";
    const std::string odt = source / "Report.ODT";
    WriteBytes(pdf, "%PDF-1.4 plan");
    WriteBytes(odt, "report");
    std::vector<CFileChoice> asked;
    Ctx().chooseFiles = [&](const CFileChoice& choice) {
        asked.push_back(choice);
        // The first chooser call, from Attachment, returns both files; the second, from Link,
        // returns only the ODT file.
        return asked.size() == 1 ? std::vector<std::string>{pdf, odt} : std::vector<std::string>{odt};
    };
    ASSERT_TRUE(note.Run(ID_INSERT_ATTACHMENT));
    ASSERT_TRUE(note.Run(ID_INSERT_LINK));
    // Both commands ask for several files, with only the all-files filter.
    ASSERT_EQ(asked.size(), 2u);
    for (const CFileChoice& choice : asked) {
        EXPECT_TRUE(choice.multiple);
        EXPECT_EQ(choice.filter, "All Files (*.*)|*.*");
    }

    EXPECT_EQ(ReadBytes(note.BinFile(note.Prefix() + "Plan B.pdf")), "%PDF-1.4 plan");
    EXPECT_EQ(ReadBytes(note.BinFile(note.Prefix() + "Report.ODT")), "report");
    const std::string html = note.SavedHtml();
    // Each file is followed by a blank outside its link (the engine drops the plain one after it).
    const std::string copied = "<a href=\"bin/" + note.Prefix() + "Plan%20B.pdf\">Plan B.pdf</a>&nbsp;" +
                               "<a href=\"bin/" + note.Prefix() + "Report.ODT\">Report.ODT</a>&nbsp;";
    EXPECT_NE(html.find(copied), std::string::npos) << html;
    // The link keeps the path's letter case: Linux file names are case-sensitive.
    const std::string linked = "<a href=\"" + FileUrlFromPath(odt) + "\">Report.ODT</a>&nbsp;";
    EXPECT_NE(html.find(linked), std::string::npos) << html;
    // The copied files come before the link because they were inserted first at the same caret.
    EXPECT_LT(html.find(copied), html.find(linked));
}

TEST(Inserting, DateAndTimeGoesInAtTheCaretAndStaysOnTheClipboard)
{
    CInsertWindow note;
    IClock& clock = Ctx().database.Clock();
    // The text is taken before and after the command, so a clock tick during the command still
    // matches one of the two.
    const std::string before = DateTimeText(clock);
    ASSERT_TRUE(note.Run(ID_INSERT_DATE_TIME));
    const std::string after = DateTimeText(clock);
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(PumpUntil([&] {
        const std::string body = ShownEngine()->BodyText();
        return body.find(before) != std::string::npos || body.find(after) != std::string::npos;
    }, 3000)) << ShownEngine()->BodyText();
    const std::string html = note.SavedHtml();
    EXPECT_TRUE(html.find(before) != std::string::npos || html.find(after) != std::string::npos) << html;
    wxClipboardLocker lock;
    ASSERT_TRUE(!!lock);
    wxTextDataObject data;
    ASSERT_TRUE(wxTheClipboard->GetData(data));
    const std::string clipboard(data.GetText().utf8_str());
    // The clipboard must hold exactly the inserted text, with nothing around it.
    EXPECT_TRUE(clipboard == before || clipboard == after) << clipboard;
}

TEST(Inserting, CommandsFollowTheNoteLockAndFindFollowsItsVisibility)
{
    const int inserts[] = {ID_INSERT_HYPERLINK, ID_INSERT_ATTACHMENT, ID_INSERT_LINK,
                           ID_INSERT_TABLE,     ID_INSERT_PICTURE,    ID_INSERT_DATE_TIME};
    struct Case {
        bool editable;
        bool collapsed;
        bool insertEnabled;
        bool findEnabled;
    } cases[] = {
        {true, false, true, true},
        {false, false, false, true},
        {false, true, false, false},
    };
    // Each case opens a new window on a new store, and the fixture closes it when the iteration
    // ends.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "editable " << c.editable << ", collapsed " << c.collapsed);
        CInsertWindow note("<p>Start</p>", c.editable);
        if (c.collapsed) {
            // The note is collapsed through the live database after the window is open; when
            // collapsed, Find is disabled too.
            Ctx().database.SetNoteCollapsed(*ShownPane()->Record(), true);
        }
        for (int id : inserts)
            EXPECT_EQ(Ctx().commands->IsEnabled(id), c.insertEnabled) << id;
        EXPECT_EQ(Ctx().commands->IsEnabled(ID_FIND), c.findEnabled);
        // A disabled command does nothing when run.
        int chooserOpened = 0;
        Ctx().chooseFiles = [&chooserOpened](const CFileChoice&) {
            ++chooserOpened;
            return std::vector<std::string>{};
        };
        // A disabled command returns false from Run and never reaches the chooser, so the counter
        // stays at 0.
        EXPECT_EQ(note.Run(ID_INSERT_ATTACHMENT), c.insertEnabled);
        EXPECT_EQ(chooserOpened, c.insertEnabled ? 1 : 0);
        if (!c.insertEnabled) {
            EXPECT_FALSE(note.Run(ID_INSERT_DATE_TIME));
            EXPECT_EQ(ShownEngine()->BodyText().find("Start"), 0u);
        }
    }
}

// A table chosen while the note's page loaded again (the dialog runs the
// event loop meanwhile) went nowhere, without a word.
TEST(Inserting, AnInsertionThatFindsThePageNotReadySaysSo)
{
    CInsertWindow note;
    CFillDialog<CDlgAddTable> fill([](CDlgAddTable& dialog) {
        // Load runs while the dialog is modal, so by the time OK is pressed the page is loading
        // again and the insertion finds it not ready.
        ShownPane()->Load(); // the page loads again while the dialog is up
        ClickButton(dialog, wxID_OK);
    });
    // The error must name both the table and the loading.
    CExpectMessageHolding told("Error", {"table", "loading"});
    wxTEST_DIALOG(ASSERT_TRUE(note.Run(ID_INSERT_TABLE)), fill, told);
    // The test waits for the reload to finish before checking, so a missing table cannot come from
    // a page that is still empty.
    ASSERT_TRUE(PumpUntil(ShownNoteLoaded));
    EXPECT_EQ(ShownEngine()->OuterHtml().find("<table"), std::string::npos);
}

// With two matches, Enter showed "2 matches", then "No matches", then
// "1 match": the engine's place among the matches was taken for their number.
TEST(Inserting, FindShowsWhichMatchOfHowManyIsSelected)
{
    CInsertWindow note("<p>one cat, two cats</p><p>a dog</p>");
    ASSERT_TRUE(note.Run(ID_FIND));
    CFindBar* bar = CFindBar::Of(Ctx());
    ASSERT_NE(bar, nullptr);
    bar->SearchEdit()->SetValue("cat");
    // Setting the text searches at once and selects the first of the two matches, "cat" and the
    // start of "cats".
    EXPECT_EQ(bar->CountText(), "1 of 2");
    bar->SearchEdit()->SetFocus();
    ASSERT_TRUE(PumpUntil([bar] { return wxWindow::FindFocus() == bar->SearchEdit(); }, 3000));
    // Enter moves forward and Shift+Enter moves back, wrapping at both ends: from 1 of 2, Enter
    // gives 2, 1, 2, and then Shift+Enter gives 1, 2, 1.
    struct Step {
        int modifiers;
        const char* shown;
    } steps[] = {{wxMOD_NONE, "2 of 2"},  {wxMOD_NONE, "1 of 2"},  {wxMOD_NONE, "2 of 2"},
                 {wxMOD_SHIFT, "1 of 2"}, {wxMOD_SHIFT, "2 of 2"}, {wxMOD_SHIFT, "1 of 2"}};
    wxUIActionSimulator keys;
    for (const Step& step : steps) {
        const std::string before = bar->CountText();
        keys.Char(WXK_RETURN, step.modifiers);
        // Each step changes the count, so the test waits for the change instead of a fixed time.
        EXPECT_TRUE(PumpUntil([&] { return bar->CountText() != before; }, 3000));
        EXPECT_EQ(bar->CountText(), step.shown) << (step.modifiers ? "Shift+Enter" : "Enter");
    }
    bar->SearchEdit()->SetValue("dog");
    EXPECT_EQ(bar->CountText(), "1 of 1");
    // With a single match Enter leaves the count as it is, so a fixed pause takes the place of
    // waiting for a change.
    keys.Char(WXK_RETURN);
    PumpFor(300);
    EXPECT_EQ(bar->CountText(), "1 of 1");
    bar->SearchEdit()->SetValue("bird");
    EXPECT_EQ(bar->CountText(), "No matches");
    bar->CloseBar();
}

TEST(Inserting, FindHighlightsMatchesAndEscapeGivesTheNoteBack)
{
    CInsertWindow note("<p>Apple pie, apple tart and APPLE juice</p>");
    CHtmlEngine* engine = ShownEngine();
    ASSERT_TRUE(note.Run(ID_FIND));
    CFindBar* bar = CFindBar::Of(Ctx());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->IsShown());
    ASSERT_TRUE(PumpUntil([bar] { return wxWindow::FindFocus() == bar->SearchEdit(); }, 3000));

    // Reports the selected text and its start offset, such as "apple@11", or an empty string when
    // nothing is selected.
    const auto selection = [engine] {
        std::string out;
        EXPECT_TRUE(engine->RunScript("(function(){var s=getSelection(); return s.rangeCount ? s.toString() + '@' + "
                                      "s.getRangeAt(0).startOffset : '';})()",
                                      &out));
        return out;
    };
    bar->SearchEdit()->SetValue("apple");
    EXPECT_EQ(bar->Matches(), 3);
    EXPECT_EQ(bar->CountText(), "1 of 3");
    EXPECT_EQ(selection(), "Apple@0");
    // FindAgain(false) moves forward and FindAgain(true) moves back, as Enter and Shift+Enter do
    // further down.
    bar->FindAgain(false);
    EXPECT_EQ(selection(), "apple@11");
    bar->FindAgain(true);
    EXPECT_EQ(selection(), "Apple@0");

    bar->MatchCaseCheck()->SetValue(true);
    // SetValue on a check box sends no event, so the toggle is raised by hand for the bar to
    // search again.
    wxCommandEvent toggled(wxEVT_CHECKBOX, bar->MatchCaseCheck()->GetId());
    toggled.SetInt(1);
    bar->MatchCaseCheck()->ProcessWindowEvent(toggled);
    EXPECT_EQ(bar->Matches(), 1);
    // With case matched, only the lower-case "apple" at offset 11 is found and selected.
    EXPECT_EQ(selection(), "apple@11");
    bar->SearchEdit()->SetValue("pear");
    EXPECT_EQ(bar->Matches(), 0);
    EXPECT_EQ(bar->CountText(), "No matches");

    // Enter and Shift+Enter in the text box, then Escape, as typed.
    bar->MatchCaseCheck()->SetValue(false);
    // Match case was cleared above without an event. The text change searches again with it off,
    // so Enter from the first match at 0 moves on to 11.
    bar->SearchEdit()->SetValue("APPLE");
    bar->SearchEdit()->SetFocus();
    ASSERT_TRUE(PumpUntil([bar] { return wxWindow::FindFocus() == bar->SearchEdit(); }, 3000));
    wxUIActionSimulator keys;
    keys.Char(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return selection() == "apple@11"; }, 3000)) << selection();
    keys.Char(WXK_RETURN, wxMOD_SHIFT);
    EXPECT_TRUE(PumpUntil([&] { return selection() == "Apple@0"; }, 3000)) << selection();
    keys.Char(WXK_ESCAPE);
    EXPECT_TRUE(PumpUntil([bar] { return !bar->IsShown(); }, 3000));
    EXPECT_TRUE(PumpUntil([engine] { return engine->HasFocus(); }, 3000));
    // -1 once the bar is closed, which is distinct from 0 for a search with no match.
    EXPECT_EQ(bar->Matches(), -1);

    // Opened again it finds the same text.
    ASSERT_TRUE(note.Run(ID_FIND));
    // The same bar is shown again, not a new one, and it searches its kept text at once.
    EXPECT_EQ(CFindBar::Of(Ctx()), bar);
    EXPECT_TRUE(bar->IsShown());
    EXPECT_EQ(bar->SearchEdit()->GetValue(), "APPLE");
    EXPECT_EQ(bar->Matches(), 3);
}

// The point in the note's editor at the end of the text of its first
// paragraph, in screen coordinates.
wxPoint EndOfFirstParagraph()
{
    std::string box;
    // The point is 4 px inside the right edge and halfway down the first paragraph. It is measured
    // in the page's coordinates and used as the engine window's client coordinates.
    EXPECT_TRUE(ShownEngine()->RunScript(
        "(function(){var r=document.querySelector('p').getBoundingClientRect();"
        " return Math.round(r.right - 4) + ',' + Math.round(r.top + r.height / 2);})()",
        &box));
    const size_t comma = box.find(',');
    // When the script fails there is no comma, and the result is (0, 0).
    if (comma == std::string::npos)
        return {};
    const wxPoint client(std::atoi(box.c_str()), std::atoi(box.c_str() + comma + 1));
    return ShownEngine()->Window()->ClientToScreen(client);
}

// Drags `paths` out of a window of the test's own, as a file manager does:
// the mouse pressed there, moved over the note in steps and let go at `at`
// (screen coordinates). True when the drag ended.
bool DragFilesTo(const std::vector<std::string>& paths, wxPoint at)
{
    const wxSize display = wxGetDisplaySize();
    // The source window sits near the display's bottom-right corner, on top and off the taskbar,
    // so the main window does not cover it.
    auto* source = new wxFrame(nullptr, wxID_ANY, "Files", wxPoint(display.x - 90, display.y - 90), wxSize(80, 80),
                               wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP);
    auto* panel = new wxPanel(source);
    source->Show();
    // x > 0 waits until the window has been placed. A window not shown within the timeout ends the
    // drag with false.
    if (!PumpUntil([panel] { return panel->IsShownOnScreen() && panel->GetScreenPosition().x > 0; }, 5000)) {
        source->Destroy();
        return false;
    }
    PumpFor(200);
    const wxPoint start = panel->GetScreenRect().GetPosition() + wxPoint(40, 40);

    wxUIActionSimulator mouse;
    // DoDragDrop runs its own loop and returns only when the drag ends, so the mouse is moved from
    // a timer that keeps firing inside that loop.
    wxTimer steps;
    int step = 0;
    constexpr int kSteps = 12, kRest = 8;
    steps.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ++step;
        if (step <= kSteps) {
            // Step k of 12 puts the pointer k/12 of the way from start to target; for example,
            // step 6 is halfway.
            mouse.MouseMove(start + (at - start) * step / kSteps);
        } else if (step <= kSteps + kRest) {
            // The target answers each position before it may take the drop.
            mouse.MouseMove(at + wxPoint(step % 2, 0));
        } else {
            steps.Stop();
            mouse.MouseUp();
        }
    });
    bool ended = false;
    // The drag begins from the real button press, because the toolkit starts a drag only from a
    // press.
    panel->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent&) {
        wxFileDataObject files;
        for (const std::string& path : paths)
            files.AddFile(wxString::FromUTF8(path));
        wxDropSource drag(files, panel);
        // At 60 ms a tick, the 12 moves, 8 rests and the release take about 1.3 s.
        steps.Start(60);
        // CopyOnly keeps the target from taking the files as a move.
        drag.DoDragDrop(wxDrag_CopyOnly);
        steps.Stop();
        ended = true;
    });
    mouse.MouseMove(start);
    PumpFor(100);
    mouse.MouseDown();
    const bool done = PumpUntil([&ended] { return ended; }, 15000);
    // A drag that never ended leaves the button down, which would upset later input.
    if (!done)
        mouse.MouseUp();
    source->Destroy();
    PumpFor(50);
    return done;
}

TEST(Inserting, DroppedFilesGoInWhereTheyAreLetGo)
{
    CTempDir source;
    const std::string first = source / "Drop me.txt";
    const std::string second = source / "Second.TXT";
    WriteBytes(first, "dropped");
    WriteBytes(second, "second");

    {
        SCOPED_TRACE("copied into the bin folder at the drop point");
        CInsertWindow note("<p>Start</p><p>End</p>");
        // The link type is set on the live settings after Open, before the drop happens.
        Ctx().database.Settings().SetNoteLinkType(kLinkTypeCopy);
        ASSERT_TRUE(DragFilesTo({first}, EndOfFirstParagraph()));
        const std::string copy = note.BinFile(note.Prefix() + "Drop me.txt");
        // The copy appears only after the drop has been handled, so its contents are polled.
        ASSERT_TRUE(PumpUntil([&copy] { return ReadBytes(copy) == "dropped"; }));
        EXPECT_EQ(ReadBytes(first), "dropped") << "the dropped file stays where it was";
        // Saved by the drop itself.
        const std::string saved = DecodeUtf16File(note.window.NoteFileBytes(note.id, ".htm"));
        const std::string link = "<a href=\"bin/" + note.Prefix() + "Drop%20me.txt\">Drop me.txt</a>";
        // "Start" directly followed by the link means the link sits at the end of the first
        // paragraph's text, where the files were let go.
        EXPECT_NE(saved.find("Start" + link), std::string::npos) << saved;
        EXPECT_LT(saved.find(link), saved.find("End")) << saved;
    }
    {
        SCOPED_TRACE("linked where they lie");
        CInsertWindow note("<p>Start</p>");
        Ctx().database.Settings().SetNoteLinkType(kLinkTypeLink);
        ASSERT_TRUE(DragFilesTo({first, second}, EndOfFirstParagraph()));
        ASSERT_TRUE(PumpUntil([] { return ShownEngine()->BodyText().find("Second.TXT") != std::string::npos; }));
        const std::string html = note.SavedHtml();
        // In link mode the link points to the file where it lies, and the second file is not
        // copied to the bin folder.
        EXPECT_NE(html.find("<a href=\"" + FileUrlFromPath(first) + "\">Drop me.txt</a>&nbsp;"), std::string::npos)
            << html;
        EXPECT_LT(html.find("Drop me.txt"), html.find("Second.TXT"));
        EXPECT_FALSE(wxFileExists(wxString::FromUTF8(note.BinFile(note.Prefix() + "Second.TXT"))));
    }
    {
        SCOPED_TRACE("asked once for two files; cancelled, nothing goes in and nothing is saved");
        CInsertWindow note("<p>Start</p>");
        Ctx().database.Settings().SetNoteLinkType(kLinkTypeAsk);
        // These are the raw bytes before the drop; if they are equal afterwards, the file was not
        // written again.
        const std::string before = note.window.NoteFileBytes(note.id, ".htm");
        int asked = 0;
        CFillDialog<CDlgSelectLink> cancel([&asked](CDlgSelectLink& dialog) {
            ++asked;
            dialog.SetReturnCode(wxID_CANCEL);
        });
        // Inside wxTEST_DIALOG the drag runs, then the test waits for the question and pauses
        // briefly, while the expectation answers the single dialog with cancel.
        wxTEST_DIALOG(ASSERT_TRUE(DragFilesTo({first, second}, EndOfFirstParagraph()));
                      ASSERT_TRUE(PumpUntil([&asked] { return asked > 0; })); PumpFor(300), cancel);
        // One question covers both files.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(ShownEngine()->BodyText().find("Drop me"), std::string::npos);
        EXPECT_EQ(note.window.NoteFileBytes(note.id, ".htm"), before);
        EXPECT_FALSE(wxFileExists(wxString::FromUTF8(note.BinFile(note.Prefix() + "Drop me.txt"))));
    }
}

TEST(Inserting, SelectLinkAnswersCopyOrLinkAndCancelAnswersNothing)
{
    CWindowFixture window;
    window.Open();
    struct Case {
        bool chooseLink;
        int button;
        std::optional<int> answer;
    } cases[] = {
        {false, wxID_OK, kLinkTypeCopy},
        {true, wxID_OK, kLinkTypeLink},
        {true, wxID_CANCEL, std::nullopt},
    };
    for (const Case& c : cases) {
        CFillDialog<CDlgSelectLink> fill([&c](CDlgSelectLink& dialog) {
            EXPECT_EQ(dialog.GetTitle(), "Please Select Link Type");
            EXPECT_TRUE(dialog.CopyButton()->GetValue()) << "copy is chosen at first";
            EXPECT_EQ(dialog.FindWindow(wxID_OK)->GetLabel(), "&Ok");
            if (c.chooseLink)
                dialog.LinkButton()->SetValue(true);
            if (c.button == wxID_OK)
                ClickButton(dialog, wxID_OK);
            else
                dialog.SetReturnCode(wxID_CANCEL);
        });
        std::optional<int> answer;
        // AskLinkType gives the chosen type on OK and no value on cancel.
        wxTEST_DIALOG(answer = AskLinkType(window.frame), fill);
        EXPECT_EQ(answer, c.answer);
    }
}

} // namespace
