#pragma once
// A real, small file system that can be filled to the last block: a tmpfs
// mounted on a fresh folder (it needs the right to mount; Mounted() says
// whether it was given), unmounted when the object goes.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "tests/support/TestUtil.h"

class CSmallDisk {
public:
    explicit CSmallDisk(const char* size = "1m")
    {
        const std::string options = std::string("size=") + size + ",mode=0755";
        if (::mount("tmpfs", m_dir.Path().c_str(), "tmpfs", 0, options.c_str()) == 0)
            m_mounted = true;
        else
            m_why = std::strerror(errno);
    }
    ~CSmallDisk()
    {
        if (m_mounted)
            ::umount2(m_dir.Path().c_str(), MNT_DETACH);
    }
    CSmallDisk(const CSmallDisk&) = delete;
    CSmallDisk& operator=(const CSmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Why() const { return m_why; }
    const std::string& Path() const { return m_dir.Path(); }
    std::string operator/(std::string_view name) const { return m_dir / name; }

    // Fills the disk with a file "filler" until only `blocks` free blocks are left.
    bool FillLeaving(long blocks)
    {
        const std::string path = m_dir / "filler";
        (void)::unlink(path.c_str());
        struct statvfs st {};
        if (::statvfs(m_dir.Path().c_str(), &st) != 0)
            return false;
        const long fill = static_cast<long>(st.f_bavail) - blocks;
        if (fill < 0)
            return false;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        std::string block(st.f_bsize, 'x');
        bool ok = true;
        for (long i = 0; i < fill && ok; ++i)
            ok = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
        ::close(fd);
        return ok;
    }
    void Free()
    {
        const std::string path = m_dir / "filler";
        (void)::unlink(path.c_str());
    }

private:
    CTempDir m_dir;
    bool m_mounted = false;
    std::string m_why;
};
