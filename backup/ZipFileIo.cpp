#include "backup/ZipFileIo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The reader asks for the headers a few bytes at a time: small reads are
// served from a window of the file read ahead.
constexpr size_t kWindowSize = 64 * 1024;

struct CPositionalFile {
    int fd = -1;
    ZPOS64_T position = 0;
    ZPOS64_T size = 0;
    int error = 0;
    std::vector<char> window;
    ZPOS64_T windowStart = 0; // file offset of window[0]
};

size_t ReadAt(CPositionalFile& file, char* buf, size_t size, ZPOS64_T offset)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(file.fd, buf + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            file.error = errno;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

voidpf ZCALLBACK OpenFile(voidpf, const void* filename, int mode)
{
    if (!filename || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    int fd = ::open(static_cast<const char*>(filename), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    auto* file = new CPositionalFile;
    file->fd = fd;
    file->size = static_cast<ZPOS64_T>(st.st_size);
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
        if (file->position < file->windowStart || file->position + size > end) {
            file->window.resize(kWindowSize);
            file->window.resize(ReadAt(*file, file->window.data(), kWindowSize, file->position));
            file->windowStart = file->position;
        }
        const size_t offset = static_cast<size_t>(file->position - file->windowStart);
        done = std::min<size_t>(size, file->window.size() - std::min(offset, file->window.size()));
        std::memcpy(out, file->window.data() + offset, done);
    }
    file->position += done;
    return static_cast<uLong>(done);
}

uLong ZCALLBACK WriteFile(voidpf, voidpf, const void*, uLong)
{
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
    case ZLIB_FILEFUNC_SEEK_END: file->position = file->size + offset; return 0;
    default: return -1;
    }
}

int ZCALLBACK Close(voidpf, voidpf stream)
{
    auto* file = static_cast<CPositionalFile*>(stream);
    int rc = ::close(file->fd);
    delete file;
    return rc;
}

int ZCALLBACK TestError(voidpf, voidpf stream)
{
    return static_cast<CPositionalFile*>(stream)->error;
}

} // namespace

zlib_filefunc64_def PositionalReadFunctions()
{
    zlib_filefunc64_def functions {};
    functions.zopen64_file = OpenFile;
    functions.zread_file = ReadFile;
    functions.zwrite_file = WriteFile;
    functions.ztell64_file = Tell;
    functions.zseek64_file = Seek;
    functions.zclose_file = Close;
    functions.zerror_file = TestError;
    return functions;
}
