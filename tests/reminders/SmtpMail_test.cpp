// Reminder and test e-mail against real SMTP peers on the loopback interface.
#include <gtest/gtest.h>

#include <netdb.h>

#include <atomic>

#include "platform/TextCodec.h"

#include "reminders/MailWorkers.h"
#include "reminders/ReminderMail.h"
#include "tests/reminders/ReminderTestKit.h"
#include "tests/reminders/SmtpTestServer.h"

namespace {

// Every setup loads its store at this one clock value, so no case depends on the real time.
const int64_t kNow = 1700467200;

// A loaded store with one note, its file, and the SMTP settings.
struct CMailSetup {
    CReminderStore store;
    CMailWorkers workers;
    // Failures of the mail code are looked for here, in the recorder handed to CReminderMail, not
    // in store.messages, which only the database was loaded with.
    CRecordingMessages messages;
    // Built last in the constructor from the database, the workers and this recorder; as the last
    // field it is also destroyed first, before any of them.
    std::unique_ptr<CReminderMail> mail;

    explicit CMailSetup(const std::string& server, std::string title = "Dentist")
    {
        // The note line always carries the plain title and the requested one is set afterwards
        // through the database, so titles with commas, line breaks or non-ASCII text never pass
        // through the comma-separated ASCII note line.
        store.Load(kNow, NoteLine(100, "Dentist"), "");
        store.db->SetNoteTitle(store.Note(100), std::move(title));
        store.db->Settings().SetSmtpServer(server);
        store.db->Settings().SetSmtpUser("Quillnote Sender <sender@example.org>");
        mail = std::make_unique<CReminderMail>(*store.db, workers, messages);
        // Short timeouts keep the cases against silent and slow servers inside the tests' own time
        // bounds.
        mail->m_timeouts = {2, 2};
    }
    const CNoteRecord& Note() { return store.Note(100); }
    // Note 100's line names its file "100.htm", so this is the file the mail reads for it;
    // Utf16File writes it with the FF FE mark, as the program does.
    void WriteNoteFile(std::u16string_view html) { WriteBytes(store.dir / "html/100.htm", Utf16File(html)); }
    // Waits for the workers; false when one still runs after `seconds`.
    bool Finish(int seconds = 30) { return workers.WaitFor(std::chrono::seconds(seconds)); }
};

TEST(SmtpMail, AReminderArrivesWithTheNoteAsItsHtmlPart)
{
    CSmtpTestServer server("capture");
    const std::string title = "Crème brûlée – 日本語 😀";
    CMailSetup m(server.Address(), title);
    const std::string longLine(300, 'x');
    // The file has CR LF breaks, leading blanks and tabs, trailing blanks, an empty line, a line
    // starting with a full stop and a 300-character line, so every rule of the encoding below is
    // exercised.
    m.WriteNoteFile(u"<html>\r\n  <head><title>Note</title></head>\r\n<body>\r\n"
                    u"\t<p>Crème brûlée – 日本語 😀 a=b</p>  \r\n"
                    u".a line that starts with a full stop\r\n"
                    u"<p>" + std::u16string(300, u'x') + u"</p>\r\n\r\n</body></html>\r\n");
    // What the receiver must decode: each line with its leading and trailing blanks cut off, and
    // the lines joined with no break, the empty one vanishing.
    const std::string html = "<html><head><title>Note</title></head><body><p>Crème brûlée – 日本語 😀 a=b</p>"
                             ".a line that starts with a full stop<p>" + longLine + "</p></body></html>";

    // Blanks around the address are expected to be trimmed before the name and address are split.
    m.mail->SendReminderMail(m.Note(), "  Zoë Jones <zoe@example.org> ");
    ASSERT_TRUE(m.Finish());
    EXPECT_TRUE(m.messages.All().empty());
    ASSERT_EQ(server.Mails().size(), 1u);

    nlohmann::json mail = ParseMail(server.Mails()[0]);
    EXPECT_EQ(mail["from"], nlohmann::json::parse(R"([["Quillnote Sender","sender@example.org"]])"));
    EXPECT_EQ(mail["to"], nlohmann::json::parse(R"([["Zoë Jones","zoe@example.org"]])"));
    EXPECT_EQ(mail["subject"], "Quillnote - " + title);
    EXPECT_EQ(mail["xMailer"], "Tallpine Software 1.1");
    EXPECT_EQ(mail["contentType"], "multipart/mixed");
    const std::string preamble = mail["preamble"].get<std::string>();
    EXPECT_EQ(TrimWhite(preamble), "This is a multi-part message in MIME format");
    ASSERT_EQ(mail["parts"].size(), 1u);
    EXPECT_EQ(mail["parts"][0]["type"], "text/html");
    EXPECT_EQ(mail["parts"][0]["content"], html);
    EXPECT_EQ(mail["defects"].size(), 0u);
    // The 300-character line must have been broken into short encoded lines that still decode into
    // one.
    EXPECT_LE(mail["longestLine"].get<int>(), 78);
    EXPECT_EQ(mail["bareLineFeeds"], 0);

    // The saved JSON beside the message holds the envelope: MAIL FROM must be the bare address
    // from the SMTP user setting, not its display name.
    nlohmann::json envelope = Envelope(server.Mails()[0]);
    EXPECT_EQ(envelope["mailFrom"], "sender@example.org");
    EXPECT_EQ(envelope["rcptTos"], nlohmann::json::parse(R"(["zoe@example.org"])"));
    EXPECT_FALSE(envelope["heloName"].get<std::string>().empty());
}

TEST(SmtpMail, ANoteWithoutAFileOrAMarkStillGoes)
{
    CSmtpTestServer server("capture");
    CMailSetup m(server.Address());
    // No html/100.htm exists yet, so this mail is expected to go with an empty HTML part.
    m.mail->SendReminderMail(m.Note(), "plain@example.org");
    ASSERT_TRUE(m.Finish());
    // A file made elsewhere without the byte-order mark is read whole.
    WriteBytes(m.store.dir / "html/100.htm", Units16({'<', 'b', '>', 'h', 'i', '<', '/', 'b', '>'}));
    m.mail->SendReminderMail(m.Note(), "plain@example.org");
    ASSERT_TRUE(m.Finish());
    ASSERT_EQ(server.Mails().size(), 2u);
    nlohmann::json empty = ParseMail(server.Mails()[0]);
    // A plain address yields an empty display name.
    EXPECT_EQ(empty["to"], nlohmann::json::parse(R"([["","plain@example.org"]])"));
    ASSERT_EQ(empty["parts"].size(), 1u);
    EXPECT_EQ(empty["parts"][0]["content"], "");
    EXPECT_EQ(ParseMail(server.Mails()[1])["parts"][0]["content"], "<b>hi</b>");
}

// A note title or an address with a line break went into the headers as it
// stood, so it could add headers of its own (a Bcc to someone else).
TEST(SmtpMail, LineBreaksInTitlesAndAddressesNeverMakeHeaders)
{
    CSmtpTestServer server("capture");
    // The break in the title is expected to become blanks (CR and LF each give one, hence the two
    // blanks in the subject), while the break in the sender's name is expected to be dropped,
    // giving "SenderX-Injected: yes".
    CMailSetup m(server.Address(), "Hi\r\nBcc: victim@example.org");
    m.store.db->Settings().SetSmtpUser("Sender\r\nX-Injected: yes <sender@example.org>");
    m.mail->SendReminderMail(m.Note(), "Evil\r\nBcc: victim@example.org <to@example.org>");
    ASSERT_TRUE(m.Finish());
    ASSERT_EQ(server.Mails().size(), 1u);
    nlohmann::json mail = ParseMail(server.Mails()[0]);
    for (const auto& header : mail["headers"]) {
        EXPECT_NE(header, "Bcc");
        EXPECT_NE(header, "X-Injected");
    }
    EXPECT_EQ(mail["subject"], "Quillnote - Hi  Bcc: victim@example.org");
    EXPECT_EQ(mail["to"][0][1], "to@example.org");
    EXPECT_EQ(mail["from"][0][0], "SenderX-Injected: yes");
    EXPECT_EQ(Envelope(server.Mails()[0])["rcptTos"], nlohmann::json::parse(R"(["to@example.org"])"));
}

// "127.0.0.1 port 25" for "127.0.0.1:25", as a cause names a server.
std::string HostPort(const std::string& address)
{
    // Takes the last colon, so "[::1]:2525" gives "[::1] port 2525"; the address must contain a
    // port.
    const size_t colon = address.rfind(':');
    return address.substr(0, colon) + " port " + address.substr(colon + 1);
}

// Whether the resolver says at once that `name` does not exist: where it
// cannot be asked (no network) a lookup may only time out.
bool NameIsUnknownAtOnce(const char* name)
{
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(name, nullptr, nullptr, &found);
    if (found)
        ::freeaddrinfo(found);
    // Only EAI_NONAME counts; a timeout or other resolver error leaves the case out rather than
    // failing it.
    return error == EAI_NONAME;
}

} // namespace

// Every failure shows the program's message with the cause on a line below it.
TEST(SmtpMail, FailuresReachTheUserWithTheirCauseAndTheWorkerEnds)
{
    CSmtpTestServer rejecting("reject-rcpt");
    CSmtpTestServer wantsLogin("auth-required");
    CSmtpTestServer escaping("reject-rcpt-escapes");
    CSilentServer silent;
    // The port was free when chosen, so a connection to it is expected to be refused.
    const std::string dead = DeadAddress();
    struct Case {
        const char* what;
        std::string server;
        std::string text; // empty: unable to connect
        std::string cause;
    };
    const std::string subject = "Quillnote - Dentist";
    // Failures after a connection use this text; failures before one use the connect text built in
    // the loop.
    const std::string unableToSend = "Alarm error, unable to send note [" + subject + "]";
    // Causes name the server as "host port N" through HostPort, matching the way each cause is
    // expected to read.
    std::vector<Case> cases = {
        {"nothing listening", dead, "", "connection refused by " + HostPort(dead)},
        {"a server that never speaks", silent.Address(), "", "timed out waiting for " + HostPort(silent.Address())},
        {"no server set", "", "", "no SMTP server is set"},
        {"not a host name", "mail.example.org/evil", "", "not a server name: \"mail.example.org/evil\""},
        {"a port out of range", "127.0.0.1:70000", "", "not a server name: \"127.0.0.1:70000\""},
        {"550 to the recipient", rejecting.Address(), unableToSend,
         "the server answered \"550 5.1.1 No such user here\""},
        {"a server that wants a login", wantsLogin.Address(), unableToSend,
         "authentication refused: the server answered \"530 5.7.0 Authentication required\""},
        // What a server says reaches a terminal and a message box: its
        // control characters become blanks, and a long reply is cut.
        {"a reply with terminal escapes", escaping.Address(), unableToSend,
         "the server answered \"550  [2J [31mNo " + std::string(200 - 16, 'x') + "...\""},
    };
    // ".invalid" names never resolve, but only a resolver that says so at once gives a cause this
    // loop can predict.
    if (NameIsUnknownAtOnce("quillnote-test.invalid"))
        cases.push_back({"a name that does not exist", "quillnote-test.invalid", "",
                         "host not found: quillnote-test.invalid"});
    for (const Case& c : cases) {
        // A fresh store, workers and recorder per case, so exactly one message is expected each
        // time.
        CMailSetup m(c.server);
        auto started = std::chrono::steady_clock::now();
        m.mail->SendReminderMail(m.Note(), "zoe@example.org");
        ASSERT_TRUE(m.Finish()) << c.what;
        // Two-second timeouts should end even the silent server's case well inside this bound.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << c.what;
        std::string expected =
            c.text.empty() ? "Alarm error, unable to connect to server [" + c.server + "], note: [" + subject + "]"
                           : c.text;
        ASSERT_EQ(m.messages.All().size(), 1u) << c.what;
        const std::string shown = m.messages.All()[0].text;
        // The first line is compared before the break is required, so a message with no cause
        // still shows its whole text against the expected one.
        const size_t lineBreak = shown.find('\n');
        EXPECT_EQ(shown.substr(0, lineBreak), expected) << c.what;
        ASSERT_NE(lineBreak, std::string::npos) << c.what << ": no cause in " << shown;
        const std::string causeLine = shown.substr(lineBreak + 1);
        // A prefix test: rfind with position 0 returns 0 only when causeLine starts with the
        // expected text and its opening bracket.
        if (c.what == std::string("a server that never speaks")) {
            // libcurl adds how long it waited.
            EXPECT_EQ(causeLine.rfind("Cause: " + c.cause + " (", 0), 0u) << causeLine;
        } else {
            EXPECT_EQ(causeLine, "Cause: " + c.cause) << c.what;
        }
        EXPECT_EQ(m.messages.All()[0].caption, "Alarm Error") << c.what;
        EXPECT_EQ(m.messages.All()[0].icon, MsgIcon::Error) << c.what;
    }
    // Both servers refuse before any text is sent, so neither may have stored a message.
    EXPECT_TRUE(rejecting.Mails().empty());
    EXPECT_TRUE(wantsLogin.Mails().empty());
}

// A server that answers every command a little later than the reply timeout
// allows for one is still bounded by the timeout as a whole: without the
// bound, three such replies took three times as long and the mail went.
TEST(SmtpMail, TheTimeoutBoundsTheWholeExchange)
{
    CSmtpTestServer slow("slow");
    CSmtpMessage message;
    message.m_from = {"Quillnote Sender", "sender@example.org"};
    message.m_to = {"", "zoe@example.org"};
    message.m_subject = "Quillnote - Slow";
    struct Case {
        long totalSeconds;
        bool sent;
    } cases[] = {{30, true}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.totalSeconds);
        CRecordingMessages messages;
        CSmtpSendJob job(SmtpJobKind::Reminder, slow.Address(), message, 1765800000, messages);
        job.m_timeouts.connectSeconds = 2;
        job.m_timeouts.replySeconds = 2;
        job.m_timeouts.totalSeconds = c.totalSeconds;
        const auto started = std::chrono::steady_clock::now();
        // Send runs the job on this thread, so its duration is measured directly.
        const SmtpResult result = job.Send();
        const auto took = std::chrono::steady_clock::now() - started;
        // job.Error() is printed only to explain a failure.
        EXPECT_EQ(result == SmtpResult::Sent, c.sent) << job.Error();
        if (!c.sent) {
            EXPECT_LT(took, std::chrono::milliseconds(3500)) << "the two-second bound, with room for a loaded machine";
            EXPECT_EQ(job.Cause().rfind("timed out waiting for " + HostPort(slow.Address()), 0), 0u)
                << job.Cause();
        } else {
            // A sent mail leaves no cause.
            EXPECT_EQ(job.Cause(), "");
        }
    }
    // Only the mail of the first case arrived: the second was given up on
    // before its text was sent.
    EXPECT_EQ(slow.Mails().size(), 1u);
}

// A server that goes quiet once the mail has begun kept a worker waiting
// twice the timeout: after giving up, libcurl said QUIT to it and waited
// the reply timeout again for an answer that never came.
TEST(SmtpMail, AServerSilentAfterDataIsGivenUpOnWithinTheTimeout)
{
    CSmtpMessage message;
    message.m_from = {"Quillnote Sender", "sender@example.org"};
    message.m_to = {"", "zoe@example.org"};
    message.m_subject = "Quillnote - Silent";
    // One mode stops answering at DATA, the other after the message's final full stop; both must
    // be given up on.
    for (const char* mode : {"silent-at-data", "silent-after-data"}) {
        SCOPED_TRACE(mode);
        CSmtpTestServer server(mode);
        CRecordingMessages messages;
        CSmtpSendJob job(SmtpJobKind::Reminder, server.Address(), message, 1765800000, messages);
        job.m_timeouts.connectSeconds = 2;
        job.m_timeouts.replySeconds = 2;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(job.Send(), SmtpResult::SendFailed);
        const auto took = std::chrono::steady_clock::now() - started;
        // Twice the timeout before; the bound leaves room for a loaded machine.
        EXPECT_LT(took, std::chrono::milliseconds(3900));
        EXPECT_EQ(job.Cause().rfind("timed out waiting for " + HostPort(server.Address()), 0), 0u) << job.Cause();
    }
}

TEST(SmtpMail, TheOptionsTestMail)
{
    CSmtpTestServer server("capture");
    CSmtpTestServer rejecting("reject-rcpt");
    const std::string subject = "Quillnote - SMTP Test Email";
    struct Case {
        const char* what;
        std::string server;
        const char* user;
        bool started;
        SmtpResult result;
        std::string text, caption;
    };
    // A started test reports through the callback; the two not started are refused before any
    // worker runs, with the same prompt shown.
    const Case cases[] = {
        {"accepted", server.Address(), " Tester <tester@example.org> ", true, SmtpResult::Sent, "Test message sent",
         "Message"},
        {"nothing listening", DeadAddress(), "tester@example.org", true, SmtpResult::ConnectFailed, "", "Error"},
        {"refused", rejecting.Address(), "tester@example.org", true, SmtpResult::SendFailed,
         "Unable to send note [" + subject + "]\nCause: the server answered \"550 5.1.1 No such user here\"",
         "Error"},
        {"a user name too short", server.Address(), " ab ", false, SmtpResult::SendFailed,
         "Please provide SMTP user name", "Error"},
        {"two characters in four bytes", server.Address(), "\xC3\xA9\xC3\xA9", false, SmtpResult::SendFailed,
         "Please provide SMTP user name", "Error"},
    };
    for (const Case& c : cases) {
        // The server setting is not used here, since SendTestMail is given the server to try.
        CMailSetup m("unused");
        std::atomic<int> result{-1};
        // The callback's result is kept in an atomic int, read by the test only after Finish.
        bool started = m.mail->SendTestMail(c.server, c.user, [&result](SmtpResult r) { result = int(r); });
        ASSERT_TRUE(m.Finish()) << c.what;
        EXPECT_EQ(started, c.started) << c.what;
        if (c.started) {
            EXPECT_EQ(result, int(c.result)) << c.what;
        }
        // An empty text means the connect failure to the dead port, whose message names the server
        // and the cause.
        std::string text = c.text.empty() ? "Alarm error, unable to connect to server [" + c.server + "], note: [" +
                                                subject + "]\nCause: connection refused by " + HostPort(c.server)
                                          : c.text;
        ASSERT_EQ(m.messages.All().size(), 1u) << c.what;
        EXPECT_EQ(m.messages.All()[0].text, text) << c.what;
        EXPECT_EQ(m.messages.All()[0].caption, c.caption) << c.what;
    }
    ASSERT_EQ(server.Mails().size(), 1u);
    nlohmann::json mail = ParseMail(server.Mails()[0]);
    EXPECT_EQ(mail["subject"], subject);
    EXPECT_EQ(mail["from"], nlohmann::json::parse(R"([["Tester","tester@example.org"]])"));
    // The test mail is expected to be sent to the same address it comes from.
    EXPECT_EQ(mail["to"], mail["from"]);
    EXPECT_EQ(mail["xMailer"], "Tallpine Software 1.1");
}

// The options' test of a server that never speaks held the end of the
// program for its whole timeout. Workers told to stop give up on it within a
// second, unsent and without a word; a job started after the word never
// reaches the server.
TEST(SmtpMail, StoppedWorkersGiveUpAtOnceAndSayNothing)
{
    CSilentServer silent;
    CMailSetup m("unused");
    // Thirty-second timeouts leave stopping as the only way this job can end within the bounds
    // below.
    m.mail->m_timeouts = {30, 30};
    std::atomic<int> waiting{-1};
    ASSERT_TRUE(m.mail->SendTestMail(silent.Address(), "tester@example.org",
                                     [&waiting](SmtpResult r) { waiting = int(r); }));
    // A false result here means the client connected and is still waiting for the greeting.
    EXPECT_FALSE(silent.ClientLeftWithin(std::chrono::milliseconds(500))) << "connected, waiting for the greeting";
    EXPECT_EQ(m.workers.Running(), 1);
    const auto stopped = std::chrono::steady_clock::now();
    m.workers.StopAll();
    ASSERT_TRUE(m.Finish(10)) << "still waiting for the server";
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(3));
    // The stopped job is expected to report Stopped through its callback, not a failure.
    EXPECT_EQ(waiting, int(SmtpResult::Stopped));
    // The worker must also have closed its connection, which the silent server sees as the end of
    // the stream.
    EXPECT_TRUE(silent.ClientLeftWithin(std::chrono::milliseconds(100)));

    std::atomic<int> later{-1};
    ASSERT_TRUE(m.mail->SendTestMail(DeadAddress(), "tester@example.org", [&later](SmtpResult r) { later = int(r); }));
    ASSERT_TRUE(m.Finish(10));
    // A dead address would give ConnectFailed if a connection were attempted, so Stopped shows
    // none was.
    EXPECT_EQ(later, int(SmtpResult::Stopped)) << "refused, had it tried";
    // Neither the stopped job nor the later one may show a message box.
    EXPECT_TRUE(m.messages.All().empty());
}

TEST(SmtpMail, AddressesAndServerNames)
{
    struct AddressCase {
        const char* text;
        const char* name;
        const char* address;
    } addresses[] = {
        {"Ann Smith <ann@example.org>", "Ann Smith", "ann@example.org"},
        {"  <ann@example.org>  ", "", "ann@example.org"},
        {" ann@example.org ", "", "ann@example.org"},
        {"Ann <>", "", "Ann <>"},
        {"ann@example.org> <", "", "ann@example.org> <"},
        {"\"Smith, Ann\" <ann@example.org> trailing", "\"Smith, Ann\"", "ann@example.org"},
        {"Zoë\r\n <zo\re@example.org>", "Zoë", "zoe@example.org"},
    };
    for (const AddressCase& c : addresses) {
        CMailAddress a = CMailAddress::Parse(c.text);
        EXPECT_EQ(a.m_name, c.name) << c.text;
        EXPECT_EQ(a.m_address, c.address) << c.text;
    }

    // Text after a closing bracket would reach the server as parameters of
    // MAIL FROM or RCPT TO.
    EXPECT_EQ(SmtpEnvelopeAddress("ann@example.org> NOTIFY=NEVER <"), "ann@example.org NOTIFY=NEVER ");
    EXPECT_EQ(SmtpEnvelopeAddress("Ann <>"), "Ann ");
    EXPECT_EQ(SmtpEnvelopeAddress("ann@example.org"), "ann@example.org");

    struct ServerCase {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } servers[] = {
        {"mail.example.org", true, "mail.example.org", 25},
        {" smtp_1.example.org:2525 ", true, "smtp_1.example.org", 2525},
        {"[::1]:2525", true, "[::1]", 2525},
        {"[::1]", true, "[::1]", 25},
        {"", false, "", 0},
        {"host:", false, "", 0},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:25x", false, "", 0},
        {"user@host", false, "", 0},
        {"host/path", false, "", 0},
        {"host:25/path", false, "", 0},
        {"[::1", false, "", 0},
        {"[::1]x", false, "", 0},
    };
    for (const ServerCase& c : servers) {
        std::string host;
        int port = 0;
        EXPECT_EQ(ParseSmtpServer(c.text, host, port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

TEST(SmtpMail, QuotedPrintableLines)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a=b", "a=3Db"},
        {"end ", "end=20"},
        {"mid dle", "mid dle"},
        {".dot", "=2Edot"},
        {"é", "=C3=A9"},
        {"\r\n", "=0D=0A"},
        {std::string(80, 'x'), std::string(75, 'x') + "=\r\n" + std::string(5, 'x')},
        {std::string(76, 'x'), std::string(76, 'x')},
        {std::string(75, 'x') + ".", std::string(75, 'x') + "."},
        {std::string(75, 'x') + "..", std::string(75, 'x') + "=\r\n=2E."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeQuotedPrintable(c.in), c.out) << c.in;
}
