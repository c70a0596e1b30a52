// What opening a note tells the rest of the world: nothing. A note's page
// loads only the store's own files; it can neither fetch from the network
// nor send the view to another page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/infobar.h>
#include <wx/webview.h>

#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "ui/app/MainFrame.h"
#include "ui/views/HTMLNoteView.h"
#include "ui/views/NoteTab.h"
#include "platform/TextCodec.h"
#include "ui/views/NoteContainer.h"
#include "ui/views/NotePane.h"
#include "platform/wx/HtmlEngine.h"
#include "store/NoteRecord.h"
#include "tests/gui/GuiTestUtil.h"
#include "tests/support/HttpServer.h"
#include "ui/views/ODrawLBox.h"

namespace {

const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(24, 'p');

// A server on 127.0.0.1 that answers every request with a small page and
// remembers the paths asked for; `pictures` are answered with a PNG picture.
class CWatchingServer : public CLocalHttpServer {
public:
    explicit CWatchingServer(std::vector<std::string> pictures = {})
        : CLocalHttpServer([pictures = std::move(pictures)](const std::string& path) {
              return std::find(pictures.begin(), pictures.end(), path) != pictures.end() ? Ok("image/png", kPng)
                                                                                           : Ok("text/html", "hello");
          })
    {
    }
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

// Opening a note fetched what it pointed at on the network: every picture,
// style sheet, frame and medium told a third party the note was being read.
TEST(Privacy, OpeningANoteFetchesNothingFromTheNetwork)
{
    CWatchingServer server;
    CWindowFixture window;
    const std::string remote = std::string() +
                               "<img src=\"" + server.Url("/img") + "\">" +
                               "<link rel=\"stylesheet\" href=\"" + server.Url("/stylesheet") + "\">" +
                               "<style>@import url(\"" + server.Url("/import") + "\");</style>" +
                               "<div style=\"background:url(" + server.Url("/background") + ")\">text</div>" +
                               "<iframe src=\"" + server.Url("/iframe") + "\"></iframe>" +
                               "<object data=\"" + server.Url("/object") + "\"></object>" +
                               "<embed src=\"" + server.Url("/embed") + "\">" +
                               "<audio src=\"" + server.Url("/audio") + "\" preload=\"auto\" autoplay></audio>" +
                               "<video poster=\"" + server.Url("/poster") + "\"></video>" +
                               "<base href=\"" + server.Url("/base/") + "\"><img src=\"relative.png\">";
    window.AddStoreNote("Remote things", "<p>Ten kinds of remote reference</p>" + remote);
    window.Open();
    ASSERT_TRUE(PumpUntil(ShownNoteLoaded, 30000));
    PumpFor(2000);
    EXPECT_TRUE(server.Requests().empty()) << Joined(server.Requests());
    EXPECT_NE(ShownEngine()->BodyText().find("Ten kinds"), std::string::npos) << "the note itself shows";
}

// A refresh of no seconds in a note sent the view to another page while the
// note loaded: a page on the network, or a local file outside the store.
TEST(Privacy, ANoteCannotSendTheViewElsewhere)
{
    CWatchingServer server;
    CTempDir outside;
    WriteBytes(outside / "secret.htm", "<html><body>not a note</body></html>");
    CWindowFixture window;
    window.AddStoreNote("To the network",
                        "<meta http-equiv=\"refresh\" content=\"0;url=" + server.Url("/refresh") + "\"><p>one</p>");
    window.AddStoreNote("To a local file", "<meta http-equiv=\"refresh\" content=\"0; url=file://" +
                                               (outside / "secret.htm") + "\"><p>two</p>");
    window.Open();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Ctx().sidebar->SelectIndex(i);
        const std::string title = Ctx().sidebar->NoteAt(i)->m_title;
        ASSERT_TRUE(PumpUntil([&title] { return ShownNoteLoaded() && ShownTitle() == title; }, 30000)) << ShownTitle();
        PumpFor(1500);
        const std::string at = static_cast<wxWebView*>(ShownEngine()->Window())->GetCurrentURL().utf8_string();
        EXPECT_NE(at.find("/html/"), std::string::npos) << "the view went to " << at;
        EXPECT_EQ(ShownEngine()->BodyText().find("not a note"), std::string::npos);
    }
    EXPECT_TRUE(server.Requests().empty()) << Joined(server.Requests());
}

// The bar under a note's title that offers its pictures from the web; none
// when it is not shown.
wxInfoBar* RemotePicturesBar()
{
    CNotePane* pane = ShownPane();
    if (!pane)
        return nullptr;
    auto* bar = dynamic_cast<wxInfoBar*>(pane->m_frame->FindWindow(CNoteContainer::IdRemoteBar));
    return bar && bar->IsShown() ? bar : nullptr;
}

// What is held back is offered: a bar shows the note's pictures from the
// web at the user's word, for that showing only, and nothing else comes in.
TEST(Privacy, PicturesFromTheWebAreShownOnceAtTheUsersWord)
{
    CWatchingServer server;
    CWindowFixture window;
    window.AddStoreNote("Pictures", "<p>With pictures</p><img src=\"" + server.Url("/picture") +
                                        "\"><link rel=\"stylesheet\" href=\"" + server.Url("/stylesheet") + "\">");
    window.AddStoreNote("Plain", "<p>Nothing remote</p><img src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\">");
    window.Open();
    auto show = [](const std::string& title) {
        for (int i = 0; i < Ctx().sidebar->NoteCount(); ++i)
            if (Ctx().sidebar->NoteAt(i)->m_title == title)
                Ctx().sidebar->SelectIndex(i);
        return PumpUntil([&title] { return ShownNoteLoaded() && ShownTitle() == title; }, 30000);
    };
    ASSERT_TRUE(show("Plain"));
    EXPECT_EQ(RemotePicturesBar(), nullptr) << "a note without pictures from the web has no bar";
    ASSERT_TRUE(show("Pictures"));
    ASSERT_NE(RemotePicturesBar(), nullptr);
    PumpFor(1000);
    EXPECT_TRUE(server.Requests().empty()) << Joined(server.Requests());
    // The editor gives the bar its room under the title.
    const wxRect barRect = RemotePicturesBar()->GetRect();
    EXPECT_GE(ShownEngine()->Window()->GetPosition().y, barRect.GetBottom());

    // "Show Pictures".
    wxCommandEvent click(wxEVT_BUTTON, wxID_YES);
    click.SetEventObject(RemotePicturesBar());
    RemotePicturesBar()->HandleWindowEvent(click);
    ASSERT_TRUE(PumpUntil([&server] { return server.CountRequests("/picture") == 1; }, 30000))
        << Joined(server.Requests());
    ASSERT_TRUE(PumpUntil(ShownNoteLoaded, 30000));
    PumpFor(1000);
    EXPECT_EQ(server.CountRequests("/stylesheet"), 0) << "pictures only";
    EXPECT_EQ(RemotePicturesBar(), nullptr);
    EXPECT_NE(ShownEngine()->BodyText().find("With pictures"), std::string::npos);

    // Shown again later: held back again, and offered again.
    ASSERT_TRUE(show("Plain"));
    ASSERT_TRUE(show("Pictures"));
    EXPECT_NE(RemotePicturesBar(), nullptr);
    PumpFor(1000);
    EXPECT_EQ(server.CountRequests("/picture"), 1) << Joined(server.Requests());
}

// Pictures in pasted HTML pointed at the web for good, and were held back at
// every showing: they are fetched once, when the user pastes, into the bin
// folder, and the note shows them from there.
TEST(Privacy, PicturesOfPastedHtmlAreFetchedOnceIntoTheBin)
{
    CWatchingServer server({"/pasted.png"});
    CWindowFixture window;
    const long long id = window.AddStoreNote("Paste here", "<p>Start</p>");
    window.Open();
    ASSERT_TRUE(PumpUntil(ShownNoteLoaded, 30000));
    ShownPane()->m_view->Focus();
    ASSERT_TRUE(PumpUntil([] { return Ctx().focusedDocWindow != nullptr; }, 3000));
    ASSERT_TRUE(
        ShownEngine()->RunScript("getSelection().selectAllChildren(document.body); getSelection().collapseToEnd()"));
    {
        wxClipboardLocker clipboard;
        ASSERT_TRUE(!!clipboard);
        // As a browser puts a copied part of a page there: its HTML and its text.
        auto* both = new wxDataObjectComposite;
        both->Add(new wxHTMLDataObject(wxString::FromUTF8("<p>pasted <img src=\"" + server.Url("/pasted.png") +
                                                          "\"> and <img src=\"" + server.Url("/missing.png") +
                                                          "\"></p>")),
                  true);
        both->Add(new wxTextDataObject("pasted and"));
        wxTheClipboard->SetData(both);
    }
    ASSERT_TRUE(window.frame->Commands().Run(ID_NOTE_MENU_PASTE));
    const std::string copy = window.Store() + "/html/bin/" + std::to_string(id) + "_pasted.png";
    ASSERT_TRUE(PumpUntil([&copy] { return ReadBytes(copy) == kPng; }, 30000)) << Joined(server.Requests());
    // The note's page names the copy, once saved.
    ASSERT_TRUE(PumpUntil([&] {
        return DecodeUtf16File(window.NoteFileBytes(id, ".htm")).find("bin/" + std::to_string(id) + "_pasted.png") !=
               std::string::npos;
    }, 15000)) << DecodeUtf16File(window.NoteFileBytes(id, ".htm"));
    EXPECT_EQ(DecodeUtf16File(window.NoteFileBytes(id, ".htm")).find(server.Url("/pasted.png")), std::string::npos);
    // Asked for once each; the one that is no picture stays as it was, and the window says so.
    EXPECT_EQ(server.CountRequests("/pasted.png"), 1) << Joined(server.Requests());
    EXPECT_EQ(server.CountRequests("/missing.png"), 1) << Joined(server.Requests());
    EXPECT_NE(window.frame->GetStatusBar()->GetStatusText(0).utf8_string().find("/missing.png"), std::string::npos)
        << window.frame->GetStatusBar()->GetStatusText(0).utf8_string();
    // Shown again: from the bin, nothing more from the web.
    Ctx().noteTab->ReloadKeepingNote();
    ASSERT_TRUE(PumpUntil(ShownNoteLoaded, 30000));
    PumpFor(1000);
    EXPECT_EQ(server.Requests().size(), 2u) << Joined(server.Requests());
}

} // namespace
