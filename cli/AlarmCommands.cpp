// alarms, alarms check, alarms day, mail-test.
#include <CLI/CLI.hpp>
#include <atomic>
#include <ctime>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/CliContext.h"
#include "cli/JsonOut.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "reminders/AlarmList.h"
#include "reminders/AlarmScheduler.h"
#include "reminders/MailWorkers.h"
#include "reminders/ReminderMail.h"

namespace {

// Precondition: ctx.alarms is set and holds a CAlarmList. The static_cast does no check, so any
// other IAlarmStore here is undefined behaviour.
CAlarmList& AlarmList(CliContext& ctx)
{
    // InstallReminders made it.
    return static_cast<CAlarmList&>(*ctx.alarms);
}

// Gives a two-digit month, day and year followed by a 12-hour clock with seconds and AM/PM. When
// ToLocalTime fails, the text is the single "?" that buf starts with.
std::string LocalTimeText(int64_t moment)
{
    std::tm tm{};
    char buf[64] = "?";
    if (ToLocalTime(moment, tm))
        std::strftime(buf, sizeof buf, "%m/%d/%Y %I:%M:%S %p", &tm);
    return buf;
}

// These keys are the --json output of `alarms`. repeatYearly goes out as 0 or 1 rather than as a
// JSON boolean. dueTimes is turned into a std::vector<int64_t> so that the json library builds a
// plain array.
nlohmann::json AlarmJson(const CAlarmRecord& r)
{
    return {{"noteId", r.m_noteId},
            {"eventType", r.m_eventType},
            {"notify", r.m_notify},
            {"oneTime", r.m_oneTime},
            {"repeatYearly", r.m_repeatYearly ? 1 : 0},
            {"hour", r.m_hour},
            {"minute", r.m_minute},
            {"weekdays", r.m_weekdays},
            {"email", r.m_email},
            {"handledUntil", r.m_handledUntil},
            {"sound", r.m_sound},
            {"dueTimes", std::vector<int64_t>(r.m_dueTimes)},
            {"displayTime", r.m_displayTime}};
}

// Prints a summary line, then a line with email, sound, handled-until and display time, then one
// indented line per due time. The display time shows "-" when there are no due times.
void PrintAlarm(const CAlarmRecord& r)
{
    std::cout << r.m_noteId << "  type " << r.m_eventType << "  notify " << int(r.m_notify);
    // Only one-time and daily events get their schedule printed; any other type shows just its
    // type and notify. A daily minute is padded by hand (7:05, not 7:5), while the hour is not
    // padded.
    if (r.m_eventType == CAlarmRecord::EventOneTime)
        std::cout << "  at " << LocalTimeText(r.m_oneTime) << (r.m_repeatYearly ? " yearly" : "");
    else if (r.m_eventType == CAlarmRecord::EventDaily)
        std::cout << "  daily " << int(r.m_hour) << ':' << (r.m_minute < 10 ? "0" : "") << int(r.m_minute)
                  << " weekdays " << int(r.m_weekdays);
    // Both come from a file another program may have written: shown as `list` shows titles.
    std::cout << "  email \"" << EscapeControls(r.m_email) << "\"  sound \"" << EscapeControls(r.m_sound) << "\"\n"
              << "    handled until " << LocalTimeText(r.m_handledUntil) << "  display "
              << (r.m_dueTimes.empty() ? "-" : LocalTimeText(r.m_displayTime)) << '\n';
    for (int64_t due : r.m_dueTimes)
        std::cout << "    due " << LocalTimeText(due) << '\n';
}

// Filled by CLI11 through a shared_ptr, so the values outlive RegisterAlarmCommands. timeout
// defaults to 30 and is range-checked to 1..3600 at parse time.
struct MailOptions {
    std::string server, user;
    long timeout = 30;
};

// One value covers both connecting and each wait for a server reply.
void ApplyTimeout(CReminderMail& mail, long seconds)
{
    mail.m_timeouts.connectSeconds = seconds;
    mail.m_timeouts.replySeconds = seconds;
}

// Needs the store lock and a database that could be read. It catches up on what fell due since the
// recorded last check, fires those reminders, waits for their mail, and only then records now as
// the last check.
int RunCheck(CliContext& ctx, long timeout)
{
    CNoteDatabase* store = ctx.LoadStoreToChange();
    if (!store)
        return ExitFailed;
    CNoteDatabase& db = *store;
    // Mail is handed to these workers; WaitAll below lets the queued sends end before the exit
    // status is decided.
    CMailWorkers workers;
    CReminderMail mail(db, workers, ctx.messages);
    ApplyTimeout(mail, timeout);
    CReminderServices services;
    services.clock = ctx.clock.get();
    services.mailer = &mail;
    services.messages = &ctx.messages;
    // What fell due since the check before fires now, once; the first check
    // of a store starts from now, as the window does.
    const int64_t now = ctx.clock->Now();
    // The catch-up runs only when a previous check exists and is earlier than now. A recorded time
    // equal to or after now (for example, a --now set in the past) leaves the schedule as it was
    // loaded.
    if (std::optional<int64_t> last = db.LastReminderCheck(); last && *last < now)
        AlarmList(ctx).ScheduleFrom(*last);
    CAlarmScheduler scheduler(AlarmList(ctx), db, services);
    // Each firing is in the alarm file before it is told or mailed, so a
    // file that cannot be written never makes the same reminder fire again.
    (void)scheduler.CheckAlarmsRecorded([](NoteId id) { std::cout << id << '\n' << std::flush; });
    workers.WaitAll();
    // This is checked after WaitAll, so mail already queued has finished before the command
    // reports failure.
    if (!scheduler.AlarmFileWritten())
        return CliFail(ExitFailed, "no reminder was fired, since the alarm file could not be written: " +
                                       AlarmList(ctx).LastFailure());
    // The check time is saved only after the alarm file was written. If saving fails, the next
    // check reads the older recorded time.
    if (!db.WriteLastReminderCheck(now))
        return CliFail(ExitFailed, "the time of this check could not be kept: " + db.LastFailure());
    return ExitOk;
}

// Read-only: LoadStore without the lock. The date goes to the scheduler unchecked. An empty result
// exits with ExitNotFound, so scripts can test the status.
int RunDay(CliContext& ctx, int day, int month, int year)
{
    CNoteDatabase& db = ctx.LoadStore();
    CReminderServices services;
    services.clock = ctx.clock.get();
    services.messages = &ctx.messages;
    CAlarmScheduler scheduler(AlarmList(ctx), db, services);
    std::vector<NoteId> marked = scheduler.ShowAlarmsOnDay(day, month, year);
    for (NoteId id : marked)
        std::cout << id << '\n';
    return marked.empty() ? ExitNotFound : ExitOk;
}

// Needs no notes: the database is built but never loaded. When no clock exists yet, it makes one,
// fixed at --now when given, otherwise the system clock.
int RunMailTest(CliContext& ctx, const MailOptions& o)
{
    if (!ctx.clock)
        ctx.clock = ctx.now ? std::unique_ptr<IClock>(std::make_unique<CFixedClock>(*ctx.now))
                            : std::unique_ptr<IClock>(std::make_unique<CSystemClock>());
    CStoreServices storeServices;
    storeServices.clock = ctx.clock.get();
    CNoteDatabase db(storeServices); // not loaded: the test needs no notes
    CMailWorkers workers;
    CReminderMail mail(db, workers, ctx.messages);
    ApplyTimeout(mail, o.timeout);
    // Atomic because the result callback may run on a mail worker. It is read only after WaitAll.
    // A false return from SendTestMail means the options were refused, hence ExitUsage.
    std::atomic<bool> sent{false};
    if (!mail.SendTestMail(o.server, o.user, [&sent](SmtpResult r) { sent = r == SmtpResult::Sent; }))
        return ExitUsage;
    workers.WaitAll();
    return sent ? ExitOk : ExitFailed;
}

} // namespace

// Dereferences ctx.clock, so the clock must exist before this runs.
void InstallReminders(CliContext& ctx)
{
    ctx.alarms = std::make_unique<CAlarmList>(*ctx.clock, DefaultFileSystem());
}

// Callbacks only store a closure in ctx.run, so parsing never touches the store. Option values sit
// in shared_ptrs captured by both CLI11 and the closures, which keeps them alive after this
// returns.
void RegisterAlarmCommands(CLI::App& app, CliContext& ctx)
{
    CLI::App* alarms = app.add_subcommand("alarms", "Every reminder with its due times and display time, at --now");
    // `alarms` alone lists every reminder; at most one of check or day may follow.
    alarms->require_subcommand(0, 1);
    auto json = std::make_shared<bool>(false);
    alarms->add_flag("--json", *json, "One JSON object a reminder");

    auto checkTimeout = std::make_shared<long>(30);
    CLI::App* check = alarms->add_subcommand(
        "check", "One reminder check at --now: prints the notes that fired, sends their mail, rewrites alarms.db");
    check->add_option("--timeout", *checkTimeout, "Seconds to wait for the SMTP server")->check(CLI::Range(1, 3600));
    check->callback([&ctx, checkTimeout] { ctx.run = [&ctx, checkTimeout] { return RunCheck(ctx, *checkTimeout); }; });

    auto date = std::make_shared<std::array<int, 3>>();
    CLI::App* day = alarms->add_subcommand("day", "The notes whose reminder shows on day D of month M of year Y");
    day->add_option("D", (*date)[0])->required();
    day->add_option("M", (*date)[1])->required();
    day->add_option("Y", (*date)[2])->required();
    day->callback([&ctx, date] {
        ctx.run = [&ctx, date] { return RunDay(ctx, (*date)[0], (*date)[1], (*date)[2]); };
    });

    // This callback runs even when check or day was chosen. The early return keeps their ctx.run
    // from being overwritten by the listing.
    alarms->callback([&ctx, alarms, json] {
        if (!alarms->get_subcommands().empty())
            return;
        ctx.run = [&ctx, json] {
            // Called for its effect only: the store's load is what reads the alarm list that
            // Records() walks.
            ctx.LoadStore();
            for (const auto& record : AlarmList(ctx).Records()) {
                if (*json)
                    std::cout << JsonLine(AlarmJson(*record)) << '\n';
                else
                    PrintAlarm(*record);
            }
            return int(ExitOk);
        };
    });

    // Both --server and --user are required; --timeout defaults to 30 seconds.
    auto mo = std::make_shared<MailOptions>();
    CLI::App* mailTest = app.add_subcommand("mail-test", "Send the options' SMTP test mail; status 0 when accepted");
    mailTest->add_option("--server", mo->server, "SMTP server")->type_name("HOST[:PORT]")->required();
    mailTest->add_option("--user", mo->user, "Sender and recipient")->type_name("ADDRESS")->required();
    mailTest->add_option("--timeout", mo->timeout, "Seconds to wait for the server")->check(CLI::Range(1, 3600));
    mailTest->callback([&ctx, mo] { ctx.run = [&ctx, mo] { return RunMailTest(ctx, *mo); }; });
}
