// The file operations of files.h on POSIX systems.
#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace
{
// Symbolic links followed before giving up, as the system itself does.
const int c_maxLinks = 40;
// The lock is tried this far apart while a caller waits for it.
const useconds_t c_lockRetryMicroseconds = 1000;
// What a temporary's name adds to its target's: a marker no name a player gives a copy of
// a file is likely to have, so that only our leftovers are taken for leftovers, then the
// unique part mkstemp fills in.
const char* const c_temporaryMarker = ".partial-";
const char* const c_uniqueSuffix = ".partial-XXXXXX";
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

bool writeAll(int a_fd, const char* a_bytes, size_t a_size)
{
    size_t done = 0;
    while (done < a_size)
    {
        ssize_t written = write(a_fd, a_bytes + done, a_size - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += size_t(written);
    }
    return true;
}

// Reads at most a_limit bytes; false when there are more, or on a read error.
bool readAtMost(int a_fd, size_t a_limit, std::string& a_bytes, std::string& a_reason)
{
    std::string bytes;
    char buffer[65536];
    for (;;)
    {
        ssize_t got = read(a_fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            a_reason = strerror(errno);
            return false;
        }
        if (got == 0)
            break;
        // A file that grows while it is read is judged by what it held.
        if (bytes.size() + size_t(got) > a_limit)
        {
            a_reason = "larger than " + std::to_string(a_limit) + " bytes";
            return false;
        }
        bytes.append(buffer, size_t(got));
    }
    a_bytes.swap(bytes);
    return true;
}

// Opens a_path without blocking (a FIFO would wait for a writer) and keeps it open only
// when it is a regular file; one that O_CREAT creates gets the usual permissions.
int openRegular(const char* a_path, int a_flags, std::string& a_reason)
{
    int fd = open(a_path, a_flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        a_reason = strerror(errno);
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        a_reason = "not a regular file";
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

// Copies in pieces, so a large file costs no more memory than a small one.
bool copyExclusively(const std::string& a_from, const std::string& a_to, bool& a_nameTaken)
{
    a_nameTaken = false;
    std::string reason;
    int from = openRegular(a_from.c_str(), O_RDONLY, reason);
    if (from < 0)
        return false;
    int fd = open(a_to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        a_nameTaken = errno == EEXIST;
        close(from);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;)
    {
        ssize_t got = read(from, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            ok = got == 0;
            break;
        }
        if (!writeAll(fd, buffer, size_t(got)))
        {
            ok = false;
            break;
        }
    }
    close(from);
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok)
        unlink(a_to.c_str());
    return ok;
}

std::string nameOf(const std::string& a_path)
{
    size_t slash = a_path.rfind('/');
    return slash == std::string::npos ? a_path : a_path.substr(slash + 1);
}

// The characters mkstemp fills its template with.
bool isUniqueSuffix(const char* a_text)
{
    if (strlen(a_text) != strlen(c_uniqueSuffix) - strlen(c_temporaryMarker))
        return false;
    for (const char* at = a_text; *at; ++at)
        if (!((*at >= 'a' && *at <= 'z') || (*at >= 'A' && *at <= 'Z') || (*at >= '0' && *at <= '9')))
            return false;
    return true;
}
}  // namespace

FileKind fileKind(const char* a_path)
{
    struct stat info;
    if (stat(a_path, &info) != 0)
        return errno == ENOENT ? FileKind::Missing : FileKind::Other;
    return S_ISREG(info.st_mode) ? FileKind::Regular : FileKind::Other;
}

bool fileFacts(const char* a_path, FileFacts& a_facts, std::string& a_reason)
{
    FileFacts facts;
    struct stat info;
    facts.m_link = lstat(a_path, &info) == 0 && S_ISLNK(info.st_mode);
    std::string target;
    if (!resolveLinks(a_path, target))
    {
        a_reason = "a chain of links that cannot be followed";
        return false;
    }
    if (stat(target.c_str(), &info) != 0)
    {
        if (errno != ENOENT)
        {
            a_reason = strerror(errno);
            return false;
        }
    }
    else
    {
        facts.m_kind = S_ISREG(info.st_mode) ? FileKind::Regular : FileKind::Other;
        facts.m_ours = info.st_uid == geteuid();
        facts.m_size = (unsigned long long)info.st_size;
    }
    a_facts = facts;
    return true;
}

bool readRegularFile(const char* a_path, size_t a_limit, std::string& a_bytes, std::string& a_reason)
{
    int fd = openRegular(a_path, O_RDONLY, a_reason);
    if (fd < 0)
        return false;
    bool ok = readAtMost(fd, a_limit, a_bytes, a_reason);
    close(fd);
    return ok;
}

bool readFileStart(const char* a_path, size_t a_count, std::string& a_bytes, std::string& a_reason)
{
    int fd = openRegular(a_path, O_RDONLY, a_reason);
    if (fd < 0)
        return false;
    std::string bytes(a_count, '\0');
    size_t done = 0;
    while (done < a_count)
    {
        ssize_t got = read(fd, &bytes[done], a_count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            a_reason = strerror(errno);
            close(fd);
            return false;
        }
        if (got == 0)
            break;
        done += size_t(got);
    }
    close(fd);
    bytes.resize(done);
    a_bytes.swap(bytes);
    return true;
}

bool beginReplacement(Replacement& a_replacement, const char* a_path, std::string& a_reason)
{
    a_replacement = Replacement();
    std::string target;
    if (!resolveLinks(a_path, target))
    {
        a_reason = "a chain of links that cannot be followed";
        return false;
    }
    mode_t mode = newFileMode();
    struct stat info;
    if (stat(target.c_str(), &info) == 0)
    {
        // A link may lead into a folder open to all, where the rename would replace another
        // user's file: through a link only the player's own file is written.
        if (target != a_path && info.st_uid != geteuid())
        {
            a_reason = "a link to a file of another user";
            return false;
        }
        // The rename would replace even a file that may not be written, so that is refused
        // here, as an open for writing would refuse it.
        int probe = openRegular(target.c_str(), O_WRONLY | O_APPEND, a_reason);
        if (probe < 0)
            return false;
        close(probe);
        mode = info.st_mode & 07777;
    }
    else if (errno != ENOENT)
    {
        a_reason = strerror(errno);
        return false;
    }
    else if (target != a_path)
    {
        // A link to nowhere would make a file wherever it points.
        a_reason = "a link to a missing file";
        return false;
    }
    // A unique name, created exclusively: two savers never share it, and nothing planted
    // under a fixed name can redirect the write.
    std::string temporary = target + c_uniqueSuffix;
    int fd = mkstemp(&temporary[0]);
    if (fd < 0)
    {
        a_reason = strerror(errno);
        return false;
    }
    a_replacement.m_handle = fd;
    a_replacement.m_target = target;
    a_replacement.m_temporary = temporary;
    if (fchmod(fd, mode) == 0)
        return true;
    a_reason = strerror(errno);
    abandonReplacement(a_replacement);
    return false;
}

bool writeReplacement(Replacement& a_replacement, const char* a_bytes, size_t a_size, std::string& a_reason)
{
    if (writeAll(int(a_replacement.m_handle), a_bytes, a_size))
        return true;
    a_reason = strerror(errno);
    return false;
}

bool finishReplacement(Replacement& a_replacement, std::string& a_reason, bool a_sync)
{
    const int fd = int(a_replacement.m_handle);
    a_replacement.m_handle = -1;
    bool ok = !a_sync || fsync(fd) == 0;
    if (!ok)
        a_reason = strerror(errno);
    if (close(fd) != 0 && ok)
    {
        a_reason = strerror(errno);
        ok = false;
    }
    if (ok && rename(a_replacement.m_temporary.c_str(), a_replacement.m_target.c_str()) != 0)
    {
        a_reason = strerror(errno);
        ok = false;
    }
    if (!ok)
        return false;
    a_replacement.m_temporary.clear();
    if (a_sync)
        syncFolder(folderOf(a_replacement.m_target));
    return true;
}

void abandonReplacement(Replacement& a_replacement)
{
    if (a_replacement.m_handle >= 0)
        close(int(a_replacement.m_handle));
    if (!a_replacement.m_temporary.empty())
        unlink(a_replacement.m_temporary.c_str());
    a_replacement = Replacement();
}

void removeLeftoverTemporaries(const char* a_path, size_t a_limit, bool (*a_ours)(const std::string& a_bytes))
{
    std::string target;
    if (!resolveLinks(a_path, target))
        return;
    const std::string folder = folderOf(target);
    const std::string prefix = nameOf(target) + c_temporaryMarker;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> leftovers;
    while (const dirent* entry = readdir(dir))
    {
        if (strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0 || !isUniqueSuffix(entry->d_name + prefix.size()))
            continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
            info.st_nlink != 1 || (unsigned long long)info.st_size > a_limit)
            continue;
        std::string bytes;
        std::string reason;
        if (readRegularFile(path.c_str(), a_limit, bytes, reason) && a_ours(bytes))
            leftovers.push_back(path);
    }
    closedir(dir);
    for (const std::string& path : leftovers)
        unlink(path.c_str());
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

bool folderTakesFiles(const char* a_folder, std::string& a_reason)
{
    std::string probe = std::string(a_folder) + "/.swapgrid-write-test" + c_uniqueSuffix;
    int fd = mkstemp(&probe[0]);
    if (fd < 0)
    {
        a_reason = strerror(errno);
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    return true;
}

std::string userHomeFolder()
{
    const passwd* entry = getpwuid(geteuid());
    return entry && entry->pw_dir ? std::string(entry->pw_dir) : std::string();
}

bool lockFile(FileLock& a_lock, const char* a_path, int a_waitMilliseconds)
{
    // Never through a link: a planted one would create or lock a file elsewhere.
    std::string reason;
    int fd = openRegular(a_path, O_RDWR | O_CREAT | O_NOFOLLOW, reason);
    if (fd < 0)
        return false;
    for (int attempt = 0; attempt <= a_waitMilliseconds; ++attempt)
    {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        {
            a_lock.m_handle = fd;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (attempt < a_waitMilliseconds)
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
    close(int(a_lock.m_handle));
    a_lock.m_handle = -1;
}

bool isAbsolutePath(const std::string& a_path)
{
    return !a_path.empty() && a_path[0] == '/';
}

std::string programFile()
{
    // Linux names it here; elsewhere the caller falls back on the program's first argument.
    std::string target;
    if (!resolveLinks("/proc/self/exe", target) || target == "/proc/self/exe")
        return std::string();
    return target;
}

bool environmentValue(const char* a_name, std::string& a_value)
{
    const char* value = getenv(a_name);
    if (!value)
        return false;
    a_value = value;
    return true;
}
