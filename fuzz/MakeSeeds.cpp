// Writes a small store the way the program writes it, to seed the fuzzers:
// notes with tags, priorities, titles in several scripts and a deleted one;
// tags and tabs; reminders of every kind.  MakeSeeds FOLDER
#include <cstdio>
#include <memory>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "reminders/AlarmList.h"
#include "store/DeletedNotes.h"
#include "store/NoteDatabase.h"

// Exits with 2 on a wrong argument count, 3 on any failure to load or write, and 0 when the store
// and the reminders were both written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // A fixed clock makes every run write the same times.
    CFixedClock clock(1765800000); // 2025-12-15
    CPosixFileSystem fs;
    CAlarmList alarms(clock, fs);
    CStoreServices services;
    services.clock = &clock;
    services.alarms = &alarms;
    CNoteDatabase db(services);
    db.SetFixedStorageFolder(argv[1]);
    if (!db.Load()) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], db.LastFailure().c_str());
        return 3;
    }
    // The third name holds a comma and a space, so the written tag file contains such a name.
    const char* tagNames[] = {"Work", "Home", "Ideas, later"};
    for (const char* name : tagNames)
        db.Tags().Add(name);
    // The tab's id from Add goes straight to SetSortOrder, giving a tab sorted by priority.
    db.Tabs().SetSortOrder(db.Tabs().Add("Work", {1, 3, 0, 0, 0}), SortPriority);

    const char* titles[] = {"Groceries", "Grüße aus Köln", "Заметка", "会議のメモ", "Deleted one"};
    // Priorities run from 1 to 5 in the order of the titles.
    int priority = 1;
    for (const char* title : titles) {
        CNoteRecord note;
        note.m_title = title;
        note.m_priority = static_cast<uint8_t>(priority++);
        // priority has already been incremented here, so the first note (counter now 2) gets tag
        // id 2, the second gets 1, and so on alternately.
        note.m_tagIds = {priority % 2 ? 1 : 2, 0, 0, 0, 0};
        const CNoteRecord* made = db.CreateNote(note);
        if (!made) {
            std::fprintf(stderr, "cannot create a note: %s\n", db.LastFailure().c_str());
            return 3;
        }
        // The note titled "Deleted one" is deleted right after it is made, so the seed holds a
        // deleted note.
        if (note.m_title == "Deleted one" && DeleteNote(db, db.NoteUrl(*made)) != DeleteResult::Deleted) {
            std::fprintf(stderr, "cannot delete a note: %s\n", db.LastFailure().c_str());
            return 3;
        }
    }
    // The database is written before the reminders, each of which takes a note id from db.Notes().
    if (!db.WriteDatabase() || !db.WriteSettings() || !db.WriteTags() || !db.WriteTabs()) {
        std::fprintf(stderr, "cannot write the store: %s\n", db.LastFailure().c_str());
        return 3;
    }

    size_t next = 0;
    // Each reminder goes to the next note in turn, wrapping round with the modulo.
    auto add = [&](auto fill) {
        auto record = std::make_unique<CAlarmRecord>();
        record->m_noteId = db.Notes()[next++ % db.Notes().size()].m_noteId;
        fill(*record);
        (void)alarms.InsertAlarm(std::move(record));
    };
    // A one-time reminder with both popup and sound.
    add([](CAlarmRecord& r) {
        r.m_eventType = CAlarmRecord::EventOneTime;
        r.m_notify = CAlarmRecord::NotifyPopup | CAlarmRecord::NotifySound;
        r.m_oneTime = 1765900000;
        r.m_sound = "chime.wav";
    });
    // A one-time reminder that repeats yearly and notifies by email.
    add([](CAlarmRecord& r) {
        r.m_eventType = CAlarmRecord::EventOneTime;
        r.m_repeatYearly = true;
        r.m_notify = CAlarmRecord::NotifyEmail;
        r.m_oneTime = 1700000000;
        r.m_email = "me@example.org";
    });
    add([](CAlarmRecord& r) {
        r.m_eventType = CAlarmRecord::EventDaily;
        r.m_notify = CAlarmRecord::NotifyPopup;
        r.m_hour = 2;
        r.m_minute = 30;
        r.m_weekdays = 0x3e; // Monday to Friday
        // Set 10000 seconds before the fixed clock's time.
        r.m_handledUntil = 1765790000;
    });
    // The reminders are saved once all three have been inserted.
    if (!alarms.SaveAlarms()) {
        std::fprintf(stderr, "cannot write the reminders: %s\n", alarms.LastFailure().c_str());
        return 3;
    }
    return 0;
}
