/*
 * Supplies minizip's 64-bit file function table for reading archives with positional reads.
 * OpenFile wraps an IFileSystem handle in a CPositionalFile that keeps its own position, so Seek
 * and Tell only change a number and each ReadFile reads at that offset. Reads smaller than
 * kWindowSize are served from a read-ahead window, refilled from the current position when a
 * request does not fit in it; larger reads go straight to the handle. Opening for anything but
 * reading fails and writes report zero bytes. Close releases the stream, and TestError reports
 * whether a read has failed.
 */
#include "backup/ZipFileIo.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/FileSystem.h"

namespace {

// The reader asks for the headers a few bytes at a time: small reads are
// served from a window of the file read ahead.
constexpr size_t kWindowSize = 64 * 1024;

struct CPositionalFile {
    std::unique_ptr<IFileHandle> file;
    // The next offset to read; Seek may set it past the end.
    ZPOS64_T position = 0;
    ZPOS64_T size = 0;
    int error = 0; // not 0 once a read failed
    // Its size is the number of bytes the last refill got, which is shorter near the end of the
    // file.
    std::vector<char> window;
    ZPOS64_T windowStart = 0; // file offset of window[0]
};

size_t ReadAt(CPositionalFile& file, char* buf, size_t size, ZPOS64_T offset)
{
    size_t done = 0;
    // A failed read sets the lasting error flag but still returns `done` as the handle reported
    // it.
    if (!file.file->ReadAt(buf, size, static_cast<int64_t>(offset), done))
        file.error = 1;
    return done;
}

voidpf ZCALLBACK OpenFile(voidpf opaque, const void* filename, int mode)
{
    // Only plain read mode is accepted.
    if (!filename || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    auto& fs = *static_cast<IFileSystem*>(opaque);
    std::unique_ptr<IFileHandle> handle = fs.OpenFile(static_cast<const char*>(filename), FileOpen::Read);
    FileInfo info;
    // The size is taken once at open, for SEEK_END; later growth of the file is not seen.
    if (!handle || !handle->Inspect(info))
        return nullptr;
    // Held by minizip as the stream pointer until Close deletes it.
    auto* file = new CPositionalFile;
    file->file = std::move(handle);
    file->size = static_cast<ZPOS64_T>(info.size);
    return file;
}

uLong ZCALLBACK ReadFile(voidpf, voidpf stream, void* buf, uLong size)
{
    auto* file = static_cast<CPositionalFile*>(stream);
    char* out = static_cast<char*>(buf);
    size_t done;
    if (size >= kWindowSize) {
        done = ReadAt(*file, out, size, file->position);
    } else {
        const ZPOS64_T end = file->windowStart + file->window.size();
        // Refills when the request starts before the window or ends past it. For example, with a
        // window at 0 holding 65536 bytes, a 30-byte read at 65520 refills from 65520.
        if (file->position < file->windowStart || file->position + size > end) {
            file->window.resize(kWindowSize);
            file->window.resize(ReadAt(*file, file->window.data(), kWindowSize, file->position));
            file->windowStart = file->position;
        }
        const size_t offset = static_cast<size_t>(file->position - file->windowStart);
        // Near the end of the file the window may be short or empty. The inner min keeps `done`
        // from wrapping: with 10 bytes left, a 30-byte request gets 10, and at or past the end it
        // gets 0.
        done = std::min<size_t>(size, file->window.size() - std::min(offset, file->window.size()));
        std::memcpy(out, file->window.data() + offset, done);
    }
    file->position += done;
    return static_cast<uLong>(done);
}

uLong ZCALLBACK WriteFile(voidpf, voidpf, const void*, uLong)
{
    // Zero bytes written; these streams are opened for reading only.
    return 0;
}

ZPOS64_T ZCALLBACK Tell(voidpf, voidpf stream)
{
    return static_cast<CPositionalFile*>(stream)->position;
}

long ZCALLBACK Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* file = static_cast<CPositionalFile*>(stream);
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: file->position = offset; return 0;
    case ZLIB_FILEFUNC_SEEK_CUR: file->position += offset; return 0;
    // Relative to the size taken at open.
    case ZLIB_FILEFUNC_SEEK_END: file->position = file->size + offset; return 0;
    // -1 reports an unknown origin.
    default: return -1;
    }
}

int ZCALLBACK Close(voidpf, voidpf stream)
{
    auto* file = static_cast<CPositionalFile*>(stream);
    // The stream is freed whether or not the handle closed, so it must not be used after Close.
    const bool closed = file->file->Close();
    delete file;
    return closed ? 0 : -1;
}

int ZCALLBACK TestError(voidpf, voidpf stream)
{
    return static_cast<CPositionalFile*>(stream)->error;
}

} // namespace

zlib_filefunc64_def PositionalReadFunctions(IFileSystem& fs)
{
    zlib_filefunc64_def functions {};
    functions.opaque = &fs;
    functions.zopen64_file = OpenFile;
    functions.zread_file = ReadFile;
    functions.zwrite_file = WriteFile;
    functions.ztell64_file = Tell;
    functions.zseek64_file = Seek;
    functions.zclose_file = Close;
    functions.zerror_file = TestError;
    return functions;
}
