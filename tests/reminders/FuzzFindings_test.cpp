// Inputs the fuzzers found faults with, kept in tests/fixtures/fuzz/, and the
// promise each broke: an alarm file read and saved reads back to the same
// reminders and saves to the same bytes.
#include <gtest/gtest.h>
#include <filesystem>

#include "platform/TextCodec.h"
#include "tests/reminders/ReminderTestKit.h"

namespace {

TEST(FuzzFindings, AlarmFilesAreStableAfterOneSave)
{
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QN_SOURCE_DIR "/tests/fixtures/fuzz")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("alarms_", 0) != 0)
            continue;
        SCOPED_TRACE(name);
        ++seen;
        CTempDir dir;
        CFixedClock clock(1765800000);
        CPosixFileSystem fs;
        WriteBytes(dir / "alarms.db", ReadBytes(entry.path().string()));
        CAlarmList first(clock, fs);
        first.LoadAlarms(dir.Path());
        ASSERT_TRUE(first.SaveAlarms());
        const std::string saved = ReadBytes(dir / "alarms.db");

        CAlarmList second(clock, fs);
        second.LoadAlarms(dir.Path());
        EXPECT_EQ(second.Records().size(), first.Records().size());
        ASSERT_TRUE(second.SaveAlarms());
        EXPECT_EQ(ReadBytes(dir / "alarms.db"), saved);
    }
    EXPECT_GT(seen, 0);
}

TEST(FuzzFindings, ATextFieldEndsAtANul)
{
    const std::string line = std::string("7,1,4,0,0,0,0,0,0,me@example.org\0tail ,chime.wav", 48);
    const std::unique_ptr<CAlarmRecord> r = ParseAlarmLine(line);
    EXPECT_EQ(r->m_email, "me@example.org");
    EXPECT_EQ(r->m_sound, "chime.wav");
    EXPECT_EQ(FormatAlarmLine(*ParseAlarmLine(FormatAlarmLine(*r))), FormatAlarmLine(*r));
}

} // namespace
