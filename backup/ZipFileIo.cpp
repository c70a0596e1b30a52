#include "backup/ZipFileIo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct CPositionalFile {
    int fd = -1;
    ZPOS64_T position = 0;
    ZPOS64_T size = 0;
    int error = 0;
};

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
    uLong done = 0;
    while (done < size) {
        ssize_t n = ::pread(file->fd, static_cast<char*>(buf) + done, size - done,
                            static_cast<off_t>(file->position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            file->error = errno;
        if (n <= 0)
            break;
        done += static_cast<uLong>(n);
    }
    file->position += done;
    return done;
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
