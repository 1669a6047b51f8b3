// Files on the host's file system where the standard library is not enough: telling a
// regular file from a FIFO or device without blocking on it, replacing a file in one step
// with its data on the disk, keeping a copy of a file aside, and an advisory lock between
// processes. One binding, posix_files.cpp (Linux, macOS and the page's emulated file system).
//
// Limits: the lock is advisory, so it orders only processes that take it; a symbolic link
// is followed to its final target by every operation here except the lock file, which is
// never followed.
#pragma once

#include <string>

enum class FileKind
{
    Missing,
    Regular,
    Other,  // a folder, FIFO, device or socket: never opened for its contents
};

// What a_path names, following symbolic links; never blocks.
FileKind fileKind(const char* a_path);

// Reads a regular file whole into a_bytes; false for anything else or when it cannot be
// read, with a_bytes untouched.
bool readRegularFile(const char* a_path, std::string& a_bytes);

// Replaces the file a_path names (for a symbolic link, the link's final target, so the link
// stays a link) with a_bytes. They go to a new file of a unique name created exclusively in
// the target's folder, synced to the disk, renamed over the target, and the folder is synced.
// False, with the target as it was, when the target exists and is not a writable regular
// file, or any step fails. A new file gets the usual permissions, a replaced one keeps its own.
bool replaceFile(const char* a_path, const std::string& a_bytes);

// Keeps the file a_path names aside as a_path + a_suffix, or with ".1", ".2", ... added
// when that name is taken: an earlier file is never replaced. A hard link where the folder
// allows, a copy otherwise. The name used goes to a_kept; false when nothing was kept.
bool keepFileAside(const char* a_path, const char* a_suffix, std::string& a_kept);

// An advisory lock held on a lock file of its own.
struct FileLock
{
    int m_handle = -1;
};

// Takes the exclusive lock on a_path, creating the file when missing. Waits for another
// holder for about two seconds at most; false when the lock was not taken.
bool lockFile(FileLock& a_lock, const char* a_path);
// Releases a lock taken by lockFile; nothing for one that was not taken.
void unlockFile(FileLock& a_lock);
