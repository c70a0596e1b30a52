// quillnote-cli's reminder commands on a storage folder, with a real SMTP server.
#include <gtest/gtest.h>

#include <set>

#include "platform/TextCodec.h"
#include "tests/reminders/ReminderTestKit.h"
#include "tests/reminders/SmtpTestServer.h"

namespace {

const int64_t kNow = 1700467200; // Monday 20 November 2023, 08:00 UTC

std::string Cli(const CTempDir& store, int64_t now, const std::string& args)
{
    // The --now flag pins the tool's clock, so every due time checked below follows from kNow.
    // Both paths are shell-quoted so a folder name with blanks reaches the tool as one argument.
    return ShellQuote(CliPath()) + " --store " + ShellQuote(store.Path()) + " --now " + std::to_string(now) + " " +
           args;
}

// A storage folder: two notes, two reminders, the SMTP settings.
void MakeStore(const CTempDir& dir, const std::string& smtpServer)
{
    // The note database supplies the titles, which reappear in mail subjects such as "Quillnote -
    // Dentist".
    WriteBytes(dir / "Quillnote.db", Utf16Bytes(NoteLine(100, "Dentist") + NoteLine(200, "Stand-up")));
    // Note 200 repeats at 09:00 on weekdays 2 | 8 (Monday and Wednesday) and was handled a day
    // ago. Note 100 rings once at kNow + 60, was handled at kNow - 60, and is the only record with
    // a mail address, so at most one mail goes out.
    WriteBytes(dir / "alarms.db",
               Utf16Bytes(AlarmLine(200, 2, 1, 0, 0, 9, 0, 2 | 8, kNow - 86400) +
                          AlarmLine(100, 1, 5, kNow + 60, 0, 0, 0, 0, kNow - 60, "Ann <ann@example.org>")));
    // The settings give the SMTP server and sender that alarm checks use; mail-test below takes
    // both from its own flags instead.
    WriteBytes(dir / "Quillnote.ini",
               "[options]\r\nSMTP_server=" + smtpServer + "\r\nSMTP_user=Reminders <reminders@example.org>\r\n");
    std::filesystem::create_directories(dir / "html");
    // The body has a line break and indent between tags, and the sent mail is expected to carry
    // the HTML without them.
    WriteBytes(dir / "html/100.htm", Utf16File(u"<html><body>\r\n  <p>Bring the card</p>\r\n</body></html>\r\n"));
}

} // namespace

TEST(AlarmCli, ListsEveryReminderWithItsDueTimes)
{
    CTempDir dir;
    MakeStore(dir, "127.0.0.1:1");
    // With --json, one object is printed per line.
    CommandResult r = RunCommand(Cli(dir, kNow, "alarms --json"));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<nlohmann::json> lines;
    std::string_view rest = r.out;
    // Each line is parsed on its own. A trailing newline empties rest, so no empty text is parsed;
    // a last line without a newline gives npos, and substr(0, npos) takes the remainder.
    while (!rest.empty()) {
        size_t nl = rest.find('\n');
        lines.push_back(nlohmann::json::parse(rest.substr(0, nl)));
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    }
    // Records come out in file order: 200, then 100.
    ASSERT_EQ(lines.size(), 2u);
    std::set<std::string> keys;
    for (const auto& [key, value] : lines[0].items())
        keys.insert(key);
    EXPECT_EQ(keys, (std::set<std::string>{"noteId", "eventType", "notify", "oneTime", "repeatYearly", "hour", "minute",
                                           "weekdays", "email", "handledUntil", "sound", "dueTimes", "displayTime"}));
    EXPECT_EQ(lines[0]["noteId"], 200);
    // Monday 09:00 is kNow + 3600 = 1700470800, and Wednesday 09:00 is 1700470800 + 2 * 86400 =
    // 1700643600. The display time is the earlier of the two.
    EXPECT_EQ(lines[0]["dueTimes"], nlohmann::json::parse("[1700470800, 1700643600]"));
    EXPECT_EQ(lines[0]["displayTime"], 1700470800);
    EXPECT_EQ(lines[0]["repeatYearly"], 0);
    EXPECT_EQ(lines[1]["email"], "Ann <ann@example.org>");
    // Note 100 has a single due time, its one-time moment kNow + 60 = 1700467260.
    EXPECT_EQ(lines[1]["dueTimes"], nlohmann::json::parse("[1700467260]"));

    CommandResult text = RunCommand(Cli(dir, kNow, "alarms"));
    EXPECT_EQ(text.status, 0);
    // The plain-text listing shows times as month/day/year with a 12-hour clock.
    EXPECT_NE(text.out.find("11/20/2023 09:00:00 AM"), std::string::npos) << text.out;

    // A day query prints the ids due that day. On a day with none, the status is 1, stdout stays
    // empty and the error names month and year.
    CommandResult day = RunCommand(Cli(dir, kNow, "alarms day 20 11 2023"));
    EXPECT_EQ(day.status, 0);
    EXPECT_EQ(day.out, "200\n100\n");
    CommandResult none = RunCommand(Cli(dir, kNow, "alarms day 21 11 2023"));
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("Unable to find alarm for 11/2023"), std::string::npos);
}

TEST(AlarmCli, CheckFiresMailsAndRewritesTheFile)
{
    CSmtpTestServer server("capture");
    CTempDir dir;
    MakeStore(dir, server.Address());
    const std::string before = ReadBytes(dir / "alarms.db");

    // One second before note 100's moment, and long before 09:00, nothing is due: no output, and
    // the file is not rewritten at all.
    CommandResult early = RunCommand(Cli(dir, kNow + 59, "alarms check"));
    EXPECT_EQ(early.status, 0);
    EXPECT_EQ(early.out, "");
    EXPECT_EQ(ReadBytes(dir / "alarms.db"), before);

    // At kNow + 3600, which is 09:00 Monday, the daily slot and the missed one-time moment are
    // both due.
    CommandResult r = RunCommand(Cli(dir, kNow + 3600, "alarms check"));
    ASSERT_EQ(r.status, 0) << r.err;
    // The daily reminder's 09:00 fell due since the check before (kept in
    // the settings), so it fires beside the missed one-time reminder.
    EXPECT_EQ(r.out, "200\n100\n");
    EXPECT_EQ(r.err, "");
    std::string file = DecodeUtf16File(ReadBytes(dir / "alarms.db"));
    // After firing, each handledUntil is the due moment that fired, not the check time: 1700470800
    // for the 09:00 slot and 1700467260 for the one-time moment, whose oneTime field stays as it
    // was.
    EXPECT_NE(file.find("200,2 ,1 ,0,0 ,9 ,0 ,10,1700470800,,alarm.wav\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("100,1 ,5 ,1700467260,0 ,0 ,0 ,0 ,1700467260,Ann <ann@example.org>,alarm.wav\r\n"),
              std::string::npos)
        << file;

    // The mail was sent before the command ended.
    ASSERT_EQ(server.Mails().size(), 1u);
    // Recipients come back as name/address pairs. The first part is the note's HTML with the
    // whitespace between tags removed.
    nlohmann::json mail = ParseMail(server.Mails()[0]);
    EXPECT_EQ(mail["subject"], "Quillnote - Dentist");
    EXPECT_EQ(mail["to"], nlohmann::json::parse(R"([["Ann","ann@example.org"]])"));
    EXPECT_EQ(mail["parts"][0]["content"], "<html><body><p>Bring the card</p></body></html>");

    // One second later every due moment is already handled, so nothing fires.
    CommandResult again = RunCommand(Cli(dir, kNow + 3601, "alarms check"));
    EXPECT_EQ(again.out, "");
}

TEST(AlarmCli, CheckTellsWhyAReminderMailFailed)
{
    CSmtpTestServer rejecting("reject-rcpt");
    CTempDir dir;
    MakeStore(dir, rejecting.Address());
    // A rejected recipient does not fail the check. The status stays 0, note 100 still prints, and
    // stderr carries the error followed by a Cause line quoting the server's reply.
    CommandResult r = RunCommand(Cli(dir, kNow + 3600, "alarms check --timeout 5"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "100\n"); // the one-time reminder with its mail
    EXPECT_EQ(r.err, "Alarm Error: Alarm error, unable to send note [Quillnote - Dentist]\n"
                     "Cause: the server answered \"550 5.1.1 No such user here\"\n");
    EXPECT_TRUE(rejecting.Mails().empty());
}

TEST(AlarmCli, MailTestReportsWhetherTheServerAcceptedIt)
{
    CSmtpTestServer server("capture");
    CSmtpTestServer rejecting("reject-rcpt");
    CTempDir dir;
    const std::string dead = DeadAddress();
    struct Case {
        std::string server;
        const char* user;
        int status;
        std::string err;
    } cases[] = {
        {server.Address(), "tester@example.org", 0, "Message: Test message sent"},
        // The cause of a failure on the line below the message.
        {rejecting.Address(), "tester@example.org", 3,
         "Error: Unable to send note [Quillnote - SMTP Test Email]\nCause: the server answered \"550 5.1.1 No such "
         "user here\"\n"},
        {dead, "tester@example.org", 3,
         "Error: Alarm error, unable to connect to server [" + dead +
             "], note: [Quillnote - SMTP Test Email]\nCause: connection refused by 127.0.0.1 port " +
             dead.substr(10) + "\n"},
        {server.Address(), "ab", 2, "Error: Please provide SMTP user name"},
    };
    // Each case runs mail-test against its own server and user, and stderr is matched as a
    // substring. Status 0 means sent, 3 a send or connect failure, and 2 a refused user name.
    for (const Case& c : cases) {
        CommandResult r = RunCommand(Cli(dir, kNow, "mail-test --timeout 5 --server " + ShellQuote(c.server) +
                                                        " --user " + ShellQuote(c.user)));
        EXPECT_EQ(r.status, c.status) << c.server << " " << c.user << ": " << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // Only the first case reaches a server that keeps mail, so exactly one arrives.
    EXPECT_EQ(server.Mails().size(), 1u);
}
