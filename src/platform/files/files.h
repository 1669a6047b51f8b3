// Files on the host's file system where the standard library is not enough: telling a
// regular file from a FIFO or device without blocking on it, reading a small file with a
// bound, replacing a file in one step with its data on the disk, keeping a copy of a file
// aside, making sure a folder takes new files, removing the leftovers of interrupted
// replacements, an advisory lock between processes, and the user's home folder as the
// system's user database names it; the running program's own file and the environment, as
// the game's strings (UTF-8) where the system's differ. One binding per system:
// posix_files.cpp (Linux, macOS and the page's emulated file system) and windows_files.cpp
// (names and the environment are UTF-16 there).
//
// Limits: the lock is advisory, so it orders only processes that take it; a symbolic link
// is followed to its final target by every operation here except the lock file and the
// folder probe, which never follow one. A_reason texts are a few words for a message line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class FileKind
{
    Missing,
    Regular,
    Other,  // a folder, FIFO, device or socket: never opened for its contents
};

// What a_path names, following symbolic links; never blocks.
FileKind fileKind(const char* a_path);

// What a replacement of a_path would replace: whether a_path is a symbolic link, what its
// final target is, whether that belongs to this process's user, and its size.
struct FileFacts
{
    bool m_link = false;
    FileKind m_kind = FileKind::Missing;
    bool m_ours = false;
    unsigned long long m_size = 0;
};
// False, with a_reason, when the chain of links cannot be followed.
bool fileFacts(const char* a_path, FileFacts& a_facts, std::string& a_reason);

// Reads a regular file of at most a_limit bytes whole into a_bytes. False, with a_bytes
// untouched and a_reason set, for anything else: missing, no regular file, larger than
// a_limit ("larger than N bytes"), or not readable.
bool readRegularFile(const char* a_path, size_t a_limit, std::string& a_bytes, std::string& a_reason);

// Reads the first a_count bytes of a regular file (all of a shorter one) into a_bytes, with
// the same refusals as readRegularFile but none for the size.
bool readFileStart(const char* a_path, size_t a_count, std::string& a_bytes, std::string& a_reason);

// Replaces the file a_path names (for a symbolic link, the link's final target, so the link
// stays a link) with a_bytes. They go to a new file of a unique name (a_path's target +
// ".partial-" and six letters or digits) created exclusively in the target's folder, synced to the disk, renamed over
// the target, and the folder is synced. False, with the target as it was and a_reason set,
// when the target is not a regular file that may be written, a link leads to no file or to
// another user's file, or any step fails. A new file gets the usual permissions, a replaced
// one keeps its own. Without a_sync the data and the rename reach the disk when the system
// writes them back (a write of many in quick succession; a later synced one keeps them).
// (After the steps below, which it takes at once.)

// replaceFile in steps, for bytes made piece by piece (more than should be held at once):
// beginReplacement makes the temporary, after the same checks; writeReplacement adds to it;
// finishReplacement syncs it and renames it over the target, abandonReplacement removes it.
// Each false leaves the target as it was, with a_reason set; after a false from
// writeReplacement or finishReplacement only abandonReplacement is left to call.
struct Replacement
{
    intptr_t m_handle = -1;  // the temporary: a descriptor, or a handle on Windows
    std::string m_target;    // UTF-8, as the names here
    std::string m_temporary;
};
bool beginReplacement(Replacement& a_replacement, const char* a_path, std::string& a_reason);
bool writeReplacement(Replacement& a_replacement, const char* a_bytes, size_t a_size, std::string& a_reason);
bool finishReplacement(Replacement& a_replacement, std::string& a_reason, bool a_sync = true);
void abandonReplacement(Replacement& a_replacement);

inline bool replaceFile(const char* a_path, const std::string& a_bytes, std::string& a_reason, bool a_sync = true)
{
    Replacement replacement;
    if (!beginReplacement(replacement, a_path, a_reason))
        return false;
    if (writeReplacement(replacement, a_bytes.data(), a_bytes.size(), a_reason) &&
        finishReplacement(replacement, a_reason, a_sync))
        return true;
    abandonReplacement(replacement);
    return false;
}
inline bool replaceFile(const char* a_path, const std::string& a_bytes)
{
    std::string reason;
    return replaceFile(a_path, a_bytes, reason);
}

// Removes what interrupted replacements of a_path left (a_path's target + ".partial-" and
// six letters or digits; a player's "save.txt.backup" is never one): only
// regular files of this process's user with one link, no larger than a_limit, whose bytes
// a_ours accepts. For a caller that holds the lock under which every replacement is made.
void removeLeftoverTemporaries(const char* a_path, size_t a_limit, bool (*a_ours)(const std::string& a_bytes));

// Keeps the file a_path names aside as a_path + a_suffix, or with ".1", ".2", ... added
// when that name is taken: an earlier file is never replaced. A hard link where the folder
// allows, a copy otherwise. The name used goes to a_kept; false when nothing was kept.
bool keepFileAside(const char* a_path, const char* a_suffix, std::string& a_kept);

// Whether new files can be made in the folder a_folder: a file of a unique name is created
// exclusively there (never through a link, never opening a FIFO) and removed at once.
bool folderTakesFiles(const char* a_folder, std::string& a_reason);

// The home folder the system's user database gives this process's user; empty when none.
std::string userHomeFolder();

// An advisory lock held on a lock file of its own.
struct FileLock
{
    // The open lock file: a descriptor, or on Windows a handle (whose invalid value is -1 too).
    intptr_t m_handle = -1;
};

// Takes the exclusive lock on a_path, creating the file when missing. Waits for another
// holder for about a_waitMilliseconds at most (0: one try); false when the lock was not
// taken.
bool lockFile(FileLock& a_lock, const char* a_path, int a_waitMilliseconds);
// Releases a lock taken by lockFile; nothing for one that was not taken.
void unlockFile(FileLock& a_lock);

// The running program's file; empty where the system does not say.
std::string programFile();

// Whether a_path names a file from the file system's root rather than from the working
// directory: "/..." on POSIX; on Windows a drive's root ("C:\...", "C:/..."), a share
// ("\\server\...") or the current drive's root ("\...").
bool isAbsolutePath(const std::string& a_path);

// The environment's value of a_name; false when it is not set.
bool environmentValue(const char* a_name, std::string& a_value);
