// An archive given to restore: whatever it holds, nothing is written outside
// the storage folder, and an archive refused whole leaves every file of the
// store as it was, byte for byte.
#include <filesystem>

#include "backup/BackupProgress.h"
#include "backup/RestoreArchive.h"
#include "fuzz/FuzzStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzStore store;
    const std::string& folder = store.Fresh();
    std::filesystem::create_directories(folder + "/html/bin");
    const uint8_t db[] = {0xFF, 0xFE, 'x', 0, '\r', 0, '\n', 0};
    CFuzzStore::WriteFile(folder + "/Quillnote.db", db, sizeof db);
    const uint8_t page[] = "<html><body>kept</body></html>";
    CFuzzStore::WriteFile(folder + "/html/1.htm", page, sizeof page - 1);
    const std::string archive = store.Root() + "/archive.zip";
    CFuzzStore::WriteFile(archive, data, size);
    const auto outsideBefore = CFuzzStore::Snapshot(store.Root());
    const auto before = CFuzzStore::Snapshot(folder);

    CSilentBackupProgress progress;
    const CRestoreResult result = RestoreStorageFolder(folder, archive, progress);
    if (result.status != RestoreStatus::Completed)
        QN_FUZZ_CHECK(CFuzzStore::Snapshot(folder) == before);
    // Outside the storage folder only the archive itself lies in the fuzzer's folder.
    for (const auto& [name, bytes] : CFuzzStore::Snapshot(store.Root()))
        QN_FUZZ_CHECK(name.rfind("store/", 0) == 0 || outsideBefore.count(name));
    return 0;
}
