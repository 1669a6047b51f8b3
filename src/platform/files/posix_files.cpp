// The file operations of files.h on POSIX systems.
#include "files.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Symbolic links followed before giving up, as the system itself does.
const int c_maxLinks = 40;
// The lock is tried this many times, this far apart.
const int c_lockAttempts = 2000;
const useconds_t c_lockRetryMicroseconds = 1000;
const int c_maxAsideNumber = 1000;

std::string folderOf(const std::string& a_path)
{
    size_t slash = a_path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : a_path.substr(0, slash);
}

// The final target of a chain of symbolic links (a_path itself when it is no link). A
// dangling link resolves to the missing file it names, which a save then creates.
bool resolveLinks(const char* a_path, std::string& a_target)
{
    std::string path = a_path;
    for (int i = 0; i < c_maxLinks; ++i)
    {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        {
            a_target = path;
            return true;
        }
        std::string link(size_t(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
        ssize_t length = readlink(path.c_str(), &link[0], link.size());
        if (length < 0 || size_t(length) >= link.size())
            return false;
        link.resize(size_t(length));
        path = link[0] == '/' ? link : folderOf(path) + "/" + link;
    }
    return false;
}

bool writeAll(int a_fd, const std::string& a_bytes)
{
    size_t done = 0;
    while (done < a_bytes.size())
    {
        ssize_t written = write(a_fd, a_bytes.data() + done, a_bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += size_t(written);
    }
    return true;
}

bool readAll(int a_fd, std::string& a_bytes)
{
    std::string bytes;
    char buffer[65536];
    for (;;)
    {
        ssize_t got = read(a_fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        bytes.append(buffer, size_t(got));
    }
    a_bytes.swap(bytes);
    return true;
}

// Opens a_path without blocking (a FIFO would wait for a writer) and keeps it open only
// when it is a regular file; one that O_CREAT creates gets the usual permissions.
int openRegular(const char* a_path, int a_flags)
{
    int fd = open(a_path, a_flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(fd);
        return -1;
    }
    return fd;
}

void syncFolder(const std::string& a_folder)
{
    // Some file systems cannot sync a folder; the rename has happened all the same.
    int fd = open(a_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

mode_t newFileMode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool copyExclusively(const std::string& a_from, const std::string& a_to, bool& a_nameTaken)
{
    a_nameTaken = false;
    std::string bytes;
    if (!readRegularFile(a_from.c_str(), bytes))
        return false;
    int fd = open(a_to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        a_nameTaken = errno == EEXIST;
        return false;
    }
    bool ok = writeAll(fd, bytes) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok)
        unlink(a_to.c_str());
    return ok;
}
}  // namespace

FileKind fileKind(const char* a_path)
{
    struct stat info;
    if (stat(a_path, &info) != 0)
        return errno == ENOENT ? FileKind::Missing : FileKind::Other;
    return S_ISREG(info.st_mode) ? FileKind::Regular : FileKind::Other;
}

bool readRegularFile(const char* a_path, std::string& a_bytes)
{
    int fd = openRegular(a_path, O_RDONLY);
    if (fd < 0)
        return false;
    bool ok = readAll(fd, a_bytes);
    close(fd);
    return ok;
}

bool replaceFile(const char* a_path, const std::string& a_bytes)
{
    std::string target;
    if (!resolveLinks(a_path, target))
        return false;
    mode_t mode = newFileMode();
    struct stat info;
    if (stat(target.c_str(), &info) == 0)
    {
        // The rename would replace even a file that may not be written, so that is
        // refused here, as an open for writing would refuse it.
        int probe = openRegular(target.c_str(), O_WRONLY | O_APPEND);
        if (probe < 0)
            return false;
        close(probe);
        mode = info.st_mode & 07777;
    }
    else if (errno != ENOENT)
    {
        return false;
    }
    // A unique name, created exclusively: two savers never share it, and nothing planted
    // under a fixed name can redirect the write.
    std::string temporary = target + ".XXXXXX";
    int fd = mkstemp(&temporary[0]);
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, mode) == 0 && writeAll(fd, a_bytes) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temporary.c_str(), target.c_str()) != 0)
    {
        unlink(temporary.c_str());
        return false;
    }
    syncFolder(folderOf(target));
    return true;
}

bool keepFileAside(const char* a_path, const char* a_suffix, std::string& a_kept)
{
    std::string target;
    if (!resolveLinks(a_path, target))
        return false;
    const std::string base = std::string(a_path) + a_suffix;
    for (int number = 0; number < c_maxAsideNumber; ++number)
    {
        std::string name = number == 0 ? base : base + "." + std::to_string(number);
        bool taken = false;
        if (link(target.c_str(), name.c_str()) == 0)
        {
            syncFolder(folderOf(name));
        }
        else if (errno == EEXIST)
        {
            continue;
        }
        else if (!copyExclusively(target, name, taken))
        {
            if (taken)
                continue;
            return false;
        }
        a_kept = name;
        return true;
    }
    return false;
}

bool lockFile(FileLock& a_lock, const char* a_path)
{
    // Never through a link: a planted one would create or lock a file elsewhere.
    int fd = openRegular(a_path, O_RDWR | O_CREAT | O_NOFOLLOW);
    if (fd < 0)
        return false;
    for (int attempt = 0; attempt < c_lockAttempts; ++attempt)
    {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        {
            a_lock.m_handle = fd;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        usleep(c_lockRetryMicroseconds);
    }
    close(fd);
    return false;
}

void unlockFile(FileLock& a_lock)
{
    if (a_lock.m_handle < 0)
        return;
    // Closing the file releases the lock.
    close(a_lock.m_handle);
    a_lock.m_handle = -1;
}
