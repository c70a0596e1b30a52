// The alarm file: byte-exact lines, what the reader makes of bad input, round
// trips, and the links the note store makes while it loads.
#include <gtest/gtest.h>

#include "platform/TextCodec.h"
#include "tests/reminders/ReminderTestKit.h"

namespace {

constexpr int64_t kNow = 1700000000; // Tue 14 Nov 2023 22:13:20 UTC

// A list in a fresh folder, loaded from `alarmBytes` (none: no file).
struct CListInFolder {
    // Members are initialised in declaration order, so clock and fs exist before list, which is
    // constructed from both.
    CTempDir dir;
    CFixedClock clock{kNow};
    // Setting refuseWrites on this file system makes writes fail; the failed-save test depends on
    // it.
    CRefusingFileSystem fs;
    CAlarmList list{clock, fs};

    // A null pointer leaves the folder without alarms.db, so the load takes the missing-file path.
    void Load(const std::string* alarmBytes)
    {
        if (alarmBytes)
            WriteBytes(dir / "alarms.db", *alarmBytes);
        list.LoadAlarms(dir.Path());
    }
    void Load(const std::string& alarmBytes) { Load(&alarmBytes); }
};

// This builds a daily record as the writer expects it. Notify is popup plus sound, written as 3,
// handledUntil is kNow and the sound is alarm.wav. Weekdays is a bit set, e.g. 34 = 2 + 32 for
// Monday and Friday.
std::unique_ptr<CAlarmRecord> Daily(NoteId id, int hour, int minute, int weekdays)
{
    auto r = std::make_unique<CAlarmRecord>();
    r->m_noteId = id;
    r->m_eventType = CAlarmRecord::EventDaily;
    r->m_notify = CAlarmRecord::NotifyPopup | CAlarmRecord::NotifySound;
    r->m_hour = static_cast<uint8_t>(hour);
    r->m_minute = static_cast<uint8_t>(minute);
    r->m_weekdays = static_cast<uint8_t>(weekdays);
    r->m_handledUntil = kNow;
    r->m_sound = "alarm.wav";
    return r;
}

} // namespace

TEST(AlarmFile, WritesEachRecordByteForByte)
{
    struct Case {
        const char* what;
        std::unique_ptr<CAlarmRecord> (*make)();
        const char* line;
    };
    // Fields are comma-separated and each line ends in CRLF. Type, notify, yearly, hour, minute
    // and weekdays are padded with a trailing blank to two characters (2 becomes "2 ", 30 stays,
    // 127 is written whole). Note id, the one-time moment and handledUntil are written bare,
    // negatives included.
    const Case cases[] = {
        {"daily at 07:30 on Monday and Friday, no address",
         [] { return Daily(1700000001, 7, 30, 34); },
         "1700000001,2 ,3 ,0,0 ,7 ,30,34,1700000000,,alarm.wav\r\n"},
        {"one time, yearly, every notification, two-digit fields",
         [] {
             auto r = std::make_unique<CAlarmRecord>();
             r->m_noteId = 1600000000, r->m_eventType = 1, r->m_notify = 7, r->m_oneTime = 1710000000;
             r->m_repeatYearly = true, r->m_hour = 23, r->m_minute = 59, r->m_weekdays = 127;
             r->m_handledUntil = 1690000000, r->m_email = "Ann <ann@example.org>", r->m_sound = "bell.wav";
             return r;
         },
         "1600000000,1 ,7 ,1710000000,1 ,23,59,127,1690000000,Ann <ann@example.org>,bell.wav\r\n"},
        {"disabled, negative moments, empty texts",
         [] {
             auto r = std::make_unique<CAlarmRecord>();
             r->m_noteId = -5, r->m_eventType = 0, r->m_oneTime = -86400, r->m_handledUntil = -1;
             return r;
         },
         "-5,0 ,0 ,-86400,0 ,0 ,0 ,0 ,-1,,\r\n"},
        {"a line break inside a text field is written as a blank",
         [] {
             // CR and LF each become a blank, so the pair turns into two blanks and the record
             // stays on one line.
             auto r = Daily(9, 8, 0, 1);
             r->m_email = "a@b.c\r\nX";
             return r;
         },
         "9,2 ,3 ,0,0 ,8 ,0 ,1 ,1700000000,a@b.c  X,alarm.wav\r\n"},
    };
    // A fresh folder with no file for each case means the saved file holds exactly that one line.
    for (const Case& c : cases) {
        CListInFolder t;
        t.Load(nullptr);
        ASSERT_NE(t.list.InsertAlarm(c.make()), nullptr) << c.what;
        ASSERT_TRUE(t.list.SaveAlarms()) << c.what;
        EXPECT_EQ(ReadBytes(t.dir / "alarms.db"), Utf16Bytes(c.line)) << c.what;
    }
}

TEST(AlarmFile, ReadsFieldsAsTheRulesSay)
{
    struct Expect {
        NoteId id;
        int type, notify;
        int64_t oneTime;
        bool yearly;
        int hour, minute, weekdays;
        int64_t handled;
        const char* email;
        const char* sound;
    };
    struct Case {
        const char* what;
        const char* line;
        Expect e;
    };
    // Blanks around a number are trimmed, and a missing field reads as 0 or empty. A number field
    // takes its leading digits, otherwise 0 ("12abc" gives 12, "abc" gives 0). Yearly is true for
    // any nonzero value, so "yes" reads as false and " 2 " as true.
    const Case cases[] = {
        {"a full line", "5,2 ,3 ,0,0 ,7 ,30,34,1700000000,,alarm.wav", {5, 2, 3, 0, false, 7, 30, 34, 1700000000, "", "alarm.wav"}},
        {"blanks on either side of a number", "5, 7,7 ,0, 2 ,1,2,3,0,x@y.z, s.wav ", {5, 7, 7, 0, true, 1, 2, 3, 0, "x@y.z", "s.wav"}},
        {"a line that ends after field 3", "5,1 ,4 ", {5, 1, 4, 0, false, 0, 0, 0, 0, "", ""}},
        {"non-numeric text reads as its leading digits", "5,1x,abc,12abc,yes,9h,-,3,77q,,", {5, 1, 0, 12, false, 9, 0, 3, 77, "", ""}},
        {"too-large numbers: 64-bit fields clamp, one-byte fields keep their low 8 bits",
         "99999999999999999999,99999999999,300,-99999999999999999999,1,99999999999,256,129,99999999999999999999,,",
         {INT64_MAX, INT32_MAX, 44, INT64_MIN, true, 255, 0, 129, INT64_MAX, "", ""}},
        {"a comma inside the address pushes the rest into the sound field",
         "5,1 ,4 ,0,0 ,0 ,0 ,0 ,0,Smith, John <j@x.org>,alarm.wav", {5, 1, 4, 0, false, 0, 0, 0, 0, "Smith", "John <j@x.org>"}},
        {"an empty address keeps the sound name", "5,2 ,2 ,0,0 ,7 ,0 ,2 ,0,,alarm.wav", {5, 2, 2, 0, false, 7, 0, 2, 0, "", "alarm.wav"}},
    };
    // In the overflow case, note id and both moments clamp to the int64 limits and the type clamps
    // to INT32_MAX. One-byte fields keep the low byte: 300 becomes 44, 256 becomes 0. Text fields
    // split on every comma, so "Smith, John …" leaves "Smith" as the address, the trimmed rest as
    // the sound, and drops the last field.
    for (const Case& c : cases) {
        CListInFolder t;
        t.Load(Utf16Bytes(std::string(c.line) + "\r\n"));
        ASSERT_EQ(t.list.Records().size(), 1u) << c.what;
        const CAlarmRecord& r = *t.list.Records()[0];
        EXPECT_EQ(r.m_noteId, c.e.id) << c.what;
        EXPECT_EQ(r.m_eventType, c.e.type) << c.what;
        EXPECT_EQ(r.m_notify, c.e.notify) << c.what;
        EXPECT_EQ(r.m_oneTime, c.e.oneTime) << c.what;
        EXPECT_EQ(r.m_repeatYearly, c.e.yearly) << c.what;
        EXPECT_EQ(r.m_hour, c.e.hour) << c.what;
        EXPECT_EQ(r.m_minute, c.e.minute) << c.what;
        EXPECT_EQ(r.m_weekdays, c.e.weekdays) << c.what;
        EXPECT_EQ(r.m_handledUntil, c.e.handled) << c.what;
        EXPECT_EQ(r.m_email, c.e.email) << c.what;
        EXPECT_EQ(r.m_sound, c.e.sound) << c.what;
        // FindAlarm must hand back the very record held in Records().
        EXPECT_EQ(t.list.FindAlarm(c.e.id), &r) << c.what;
    }
}

TEST(AlarmFile, KeepsOnlyRecordsWithANoteOnce)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<NoteId> ids;
    };
    // Only lines whose first field reads as a nonzero number become records. A byte-order mark
    // alone, blank lines and an empty file give none. "0,…", "abc,…" and ",1" are dropped, while
    // "7,1" with every later field absent is kept.
    const Case cases[] = {
        {"only the byte-order mark", "\xFF\xFE", {}},
        {"blank lines", Utf16Bytes("\r\n   \r\n\t\r\n"), {}},
        {"an empty file", "", {}},
        {"a first field of 0 or no number", Utf16Bytes("0,1 ,1 ,5,0 ,0 ,0 ,0 ,0,,\r\nabc,1 ,1 ,5\r\n,1\r\n7,1\r\n"), {7}},
        {"the first of two lines for one note stays",
         Utf16Bytes("7,1 ,1 ,5,0 ,0 ,0 ,0 ,0,first,\r\n8,2\r\n7,2 ,2 ,6,0 ,0 ,0 ,0 ,0,second,\r\n"), {7, 8}},
        {"a file without the mark", Units16({'4', ',', '1'}), {4}},
        {"a last line without its line end", Utf16Bytes("4,1\r\n5,1"), {4, 5}},
    };
    // A later line for an id already read is skipped while lines in between still load, so 7 then
    // 8 remain. Text without the mark, and a last line without CRLF, are still read.
    for (const Case& c : cases) {
        CListInFolder t;
        t.Load(c.bytes);
        std::vector<NoteId> ids;
        for (const auto& r : t.list.Records())
            ids.push_back(r->m_noteId);
        EXPECT_EQ(ids, c.ids) << c.what;
    }
    CListInFolder dup;
    dup.Load(Utf16Bytes("7,1 ,1 ,5,0 ,0 ,0 ,0 ,0,first,\r\n7,2 ,2 ,6,0 ,0 ,0 ,0 ,0,second,\r\n"));
    // Of two lines for note 7 the first wins, so its address is "first".
    EXPECT_EQ(dup.list.FindAlarm(7)->m_email, "first");

    // With no alarms.db the list stays empty, yet loading still creates the wav folder and
    // remembers the file path, so a later save knows where to write.
    CListInFolder missing;
    missing.Load(nullptr);
    EXPECT_TRUE(missing.list.Records().empty());
    EXPECT_TRUE(missing.fs.IsFolder(missing.dir / "wav"));
    EXPECT_EQ(missing.list.Path(), missing.dir / "alarms.db");
}

TEST(AlarmFile, WritingThenReadingGivesTheSameRecords)
{
    CListInFolder t;
    t.Load(nullptr);
    // Non-ASCII text in the address and sound must pass through the UTF-16 file unchanged.
    auto yearly = std::make_unique<CAlarmRecord>();
    yearly->m_noteId = 42, yearly->m_eventType = 1, yearly->m_notify = 5, yearly->m_oneTime = 1709280000;
    yearly->m_repeatYearly = true, yearly->m_handledUntil = 1690000000;
    yearly->m_email = "Zoë Ødegård 日本 😀 <zoe@example.org>", yearly->m_sound = "régal.wav";
    ASSERT_NE(t.list.InsertAlarm(Daily(3, 7, 30, 34)), nullptr);
    ASSERT_NE(t.list.InsertAlarm(std::move(yearly)), nullptr);
    // A negative note id is accepted, since only 0 is refused by InsertAlarm. Weekdays 0 leaves
    // this record with no due times.
    ASSERT_NE(t.list.InsertAlarm(Daily(-9, 0, 0, 0)), nullptr);
    ASSERT_TRUE(t.list.SaveAlarms());
    std::string written = ReadBytes(t.dir / "alarms.db");

    // A second list reads the same folder. Records come back in saved order, with due and display
    // times recomputed on load that must match those computed at insert.
    CAlarmList again(t.clock, t.fs);
    again.LoadAlarms(t.dir.Path());
    ASSERT_EQ(again.Records().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const CAlarmRecord& a = *t.list.Records()[i];
        const CAlarmRecord& b = *again.Records()[i];
        EXPECT_EQ(FormatAlarmLine(a), FormatAlarmLine(b));
        EXPECT_EQ(a.m_dueTimes, b.m_dueTimes);
        EXPECT_EQ(a.m_displayTime, b.m_displayTime);
    }
    // Saving the reloaded list reproduces the same bytes, so reading loses nothing the writer puts
    // out.
    ASSERT_TRUE(again.SaveAlarms());
    EXPECT_EQ(ReadBytes(t.dir / "alarms.db"), written);
}

TEST(AlarmFile, AFailedWriteLeavesTheFileAsItWas)
{
    CListInFolder t;
    std::string before = Utf16Bytes("7,1 ,1 ,5,0 ,0 ,0 ,0 ,0,,\r\n");
    t.Load(before);
    ASSERT_NE(t.list.InsertAlarm(Daily(8, 9, 0, 2)), nullptr);
    // From here every write through fs fails.
    t.fs.refuseWrites = true;
    EXPECT_FALSE(t.list.SaveAlarms());
    // LastFailure is the file path followed by the file system's message.
    EXPECT_EQ(t.list.LastFailure(), t.dir / "alarms.db: injected failure");
    // The old file is untouched, and memory keeps both records: the loaded 7 and the inserted 8.
    EXPECT_EQ(ReadBytes(t.dir / "alarms.db"), before);
    EXPECT_EQ(t.list.Records().size(), 2u);

    // A list that never loaded a folder has no path, so its save fails before writing, and the
    // failure names only the file name.
    CAlarmList neverLoaded(t.clock, t.fs);
    EXPECT_FALSE(neverLoaded.SaveAlarms());
    EXPECT_EQ(neverLoaded.LastFailure(), "alarms.db: no storage folder was loaded");
}

TEST(AlarmFile, ReadsAHundredThousandLines)
{
    std::string text;
    // Ids run from 1 to 100000, each daily at 09:00 with weekdays cycling through i % 128.
    for (int i = 1; i <= 100000; ++i)
        text += std::to_string(i) + ",2 ,1 ,0,0 ,9 ,0 ," + std::to_string(i % 128) + ",0,,alarm.wav\r\n";
    text += "50000,1 ,1 ,0\r\n"; // a duplicate at the end
    CListInFolder t;
    t.Load(Utf16Bytes(text));
    ASSERT_EQ(t.list.Records().size(), 100000u);
    // The trailing duplicate for 50000 is ignored, so its type stays 2 rather than 1.
    EXPECT_EQ(t.list.FindAlarm(50000)->m_eventType, 2);
    EXPECT_EQ(t.list.FindAlarm(100000)->m_weekdays, 100000 % 128);
    EXPECT_EQ(t.list.FindAlarm(100001), nullptr);
    EXPECT_EQ(t.list.FindAlarm(3)->m_dueTimes.size(), 2u); // weekdays 3: Sunday and Monday
}

TEST(AlarmFile, InsertRefusesASecondRecordForANote)
{
    CListInFolder t;
    t.Load(nullptr);
    // The owning InsertAlarm returns the stored record, or null when the id is 0 or already has a
    // record; the list is then left unchanged.
    CAlarmRecord* first = t.list.InsertAlarm(Daily(5, 9, 0, 2));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(t.list.InsertAlarm(Daily(5, 10, 0, 4)), nullptr);
    EXPECT_EQ(t.list.InsertAlarm(Daily(0, 10, 0, 4)), nullptr);
    ASSERT_EQ(t.list.Records().size(), 1u);
    EXPECT_EQ(t.list.FindAlarm(5)->m_hour, 9);

    // Edited in place, then inserted again: only the due times change.
    first->m_weekdays = 0;
    // The reference overload accepts the record already stored and recomputes its due times;
    // weekdays 0 leaves none.
    EXPECT_TRUE(t.list.InsertAlarm(*first));
    EXPECT_TRUE(first->m_dueTimes.empty());
    // A copy with the same note id and equal values is still refused.
    CAlarmRecord stranger = *first;
    EXPECT_FALSE(t.list.InsertAlarm(stranger));
}

TEST(AlarmFile, TheStoreLinksNotesToTheirReminders)
{
    CReminderStore s;
    const int64_t now = kNow;
    // NoteLine's third argument is the note's reminder flag and its fourth marks the note deleted.
    // Each AlarmLine is a one-time reminder at a moment relative to now.
    s.Load(now,
           NoteLine(100, "No reminder flag", 0) + NoteLine(200, "Later", 1) + NoteLine(300, "Sooner", 2) +
               NoteLine(400, "Deleted", 1, 1) + NoteLine(500, "Flag without record", 1) + NoteLine(600, "Idle", 1),
           AlarmLine(100, 1, 1, now + 600, 0, 0, 0, 0, 0) + AlarmLine(200, 1, 1, now + 7200, 0, 0, 0, 0, 0) +
               AlarmLine(300, 1, 1, now + 3600, 0, 0, 0, 0, 0) + AlarmLine(400, 1, 1, now + 60, 0, 0, 0, 0, 0) +
               AlarmLine(600, 1, 1, now - 60, 0, 0, 0, 0, now));
    struct Expect {
        NoteId id;
        bool linked;
        int active;
    } expects[] = {{100, false, 0}, {200, true, 1}, {300, true, 1}, {400, false, 0}, {500, false, 0}, {600, true, 0}};
    for (const Expect& e : expects) {
        EXPECT_EQ(s.Note(e.id).m_alarm != nullptr, e.linked) << e.id;
        EXPECT_EQ(s.Note(e.id).m_alarmActive, e.active) << e.id;
    }
    std::vector<NoteId> order;
    // Active reminders sort first, sooner before later: 300 at now + 3600, then 200 at now + 7200.
    // The deleted note 400 is absent.
    for (const CNoteRecord* n : s.db->GetSortedNotes(SortDueDate))
        order.push_back(n->m_noteId);
    EXPECT_EQ(order, (std::vector<NoteId>{300, 200, 100, 500, 600}));

    // A removed reminder leaves no link behind, and the file loses its line.
    EXPECT_TRUE(s.alarms.RemoveAlarm(300, *s.db));
    EXPECT_EQ(s.Note(300).m_alarm, nullptr);
    EXPECT_EQ(s.Note(300).m_alarmActive, 0);
    EXPECT_EQ(s.alarms.FindAlarm(300), nullptr);
    // A second removal finds nothing and returns false.
    EXPECT_FALSE(s.alarms.RemoveAlarm(300, *s.db));
    // The other notes' links still point at their records.
    EXPECT_EQ(s.Note(200).m_alarm, s.alarms.FindAlarm(200));
    ASSERT_TRUE(s.alarms.SaveAlarms());
    std::string text = DecodeUtf16File(ReadBytes(s.AlarmPath()));
    EXPECT_EQ(text.find("\r\n300,"), std::string::npos);
    // The deleted note's record was never linked, yet its line stays in the file.
    EXPECT_NE(text.find("\r\n400,"), std::string::npos);
}
