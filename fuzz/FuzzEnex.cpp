// An Evernote export file: whatever it holds, the import never fails as a
// whole in a store that can be written (a note that cannot be read is
// skipped or warned about), nothing is written outside the storage folder,
// and the store read again holds exactly the notes the report names, each
// with its page.
#include <filesystem>

#include "exchange/NoteImport.h"
#include "fuzz/FuzzStore.h"
#include "platform/Clock.h"
#include "store/NoteDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzStore store;
    const std::string& folder = store.Fresh();
    const std::string file = store.Root() + "/notes.enex";
    CFuzzStore::WriteFile(file, data, size);
    CFixedClock clock(1700000000);
    CStoreServices services;
    services.clock = &clock;
    CNoteDatabase db(services);
    db.SetFixedStorageFolder(folder);
    QN_FUZZ_CHECK(db.Load());
    const auto outsideBefore = CFuzzStore::Snapshot(store.Root());

    CImportOptions options;
    options.format = ImportFormat::Enex;
    options.paths = {file};
    CNoteImport import(db, options);
    CCancellableProgress progress;
    QN_FUZZ_CHECK(import.Read(progress));
    QN_FUZZ_CHECK(import.Commit(db));
    for (const auto& [name, bytes] : CFuzzStore::Snapshot(store.Root()))
        QN_FUZZ_CHECK(name.rfind("store/", 0) == 0 || outsideBefore.count(name));

    CNoteDatabase again(services);
    again.SetFixedStorageFolder(folder);
    QN_FUZZ_CHECK(again.Load());
    QN_FUZZ_CHECK(again.TotalCount() == static_cast<int32_t>(import.Report().imported.size()));
    for (const CImportItem& item : import.Report().imported) {
        const CNoteRecord* note = again.FindNoteById(item.noteId);
        QN_FUZZ_CHECK(note != nullptr);
        QN_FUZZ_CHECK(std::filesystem::is_regular_file(again.NoteFilePath(note->m_noteId)));
    }
    return 0;
}
