/* Preloaded into a program under test: read() fails with EIO on the file
 * whose path ends with $QN_FAIL_READ_NAME once $QN_FAIL_READ_AFTER reads of
 * it have succeeded, as a disk error part-way through a file does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Descriptor of the most recent successful open whose path matched; -1 while none is open. */
static int g_fd = -1;
/* Reads on g_fd since it was opened. */
static int g_reads;

/* Suffix test: for name "a.zip" (n = 5) and path "/t/a.zip" (p = 8), path + 3 is compared, giving
   a match; an unset variable or a null path never matches. */
static int Matches(const char* path)
{
    const char* name = getenv("QN_FAIL_READ_NAME");
    if (!name || !path)
        return 0;
    size_t n = strlen(name), p = strlen(path);
    return p >= n && strcmp(path + p - n, name) == 0;
}

/* Only a successful open is watched; a later matching open replaces the earlier one and restarts
   its count. */
static int Watch(const char* path, int fd)
{
    if (fd >= 0 && Matches(path)) {
        g_fd = fd;
        g_reads = 0;
    }
    return fd;
}

/* dlsym hands functions out as object pointers, which ISO C has no
 * conversion for: the bits are copied instead, as POSIX allows. */
#define LOAD_REAL(real, name)                                                                     \
    do {                                                                                          \
        void* symbol_ = dlsym(RTLD_NEXT, name);                                                   \
        memcpy(&(real), &symbol_, sizeof(real));                                                  \
    } while (0)

/* The third argument is read only when the flags require one; O_TMPFILE is compared as a whole
   mask because its value contains O_DIRECTORY's bits. */
static mode_t ModeOf(int flags, va_list ap)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(ap, int) : 0;
}

/* The mode is always passed on; the real call ignores it when the flags create nothing. */
#define OPEN_WRAPPER(name)                                                                        \
    int name(const char* path, int flags, ...)                                                    \
    {                                                                                             \
        static int (*real)(const char*, int, ...);                                                \
        if (!real)                                                                                \
            LOAD_REAL(real, #name);                                                               \
        va_list ap;                                                                               \
        va_start(ap, flags);                                                                      \
        mode_t mode = ModeOf(flags, ap);                                                          \
        va_end(ap);                                                                               \
        return Watch(path, real(path, flags, mode));                                              \
    }
/* Both names are replaced because the program may call either one. */
OPEN_WRAPPER(open)
OPEN_WRAPPER(open64)

#define OPENAT_WRAPPER(name)                                                                      \
    int name(int dir, const char* path, int flags, ...)                                           \
    {                                                                                             \
        static int (*real)(int, const char*, int, ...);                                           \
        if (!real)                                                                                \
            LOAD_REAL(real, #name);                                                               \
        va_list ap;                                                                               \
        va_start(ap, flags);                                                                      \
        mode_t mode = ModeOf(flags, ap);                                                          \
        va_end(ap);                                                                               \
        return Watch(path, real(dir, path, flags, mode));                                         \
    }
OPENAT_WRAPPER(openat)
OPENAT_WRAPPER(openat64)

ssize_t read(int fd, void* buffer, size_t size)
{
    static ssize_t (*real)(int, void*, size_t);
    if (!real)
        LOAD_REAL(real, "read");
    /* The fd >= 0 test keeps the -1 of "nothing watched" from matching a failed descriptor. */
    if (fd >= 0 && fd == g_fd) {
        const char* after = getenv("QN_FAIL_READ_AFTER");
        /* With QN_FAIL_READ_AFTER=2, reads 0 and 1 pass and the third fails, and so does every
           later read, since the count keeps rising; unset, the first read already fails. */
        if (g_reads++ >= (after ? atoi(after) : 0)) {
            errno = EIO;
            return -1;
        }
    }
    return real(fd, buffer, size);
}

int close(int fd)
{
    static int (*real)(int);
    if (!real)
        LOAD_REAL(real, "close");
    /* Forgets the descriptor so that a later file given the same number is not failed. */
    if (fd == g_fd)
        g_fd = -1;
    return real(fd);
}
