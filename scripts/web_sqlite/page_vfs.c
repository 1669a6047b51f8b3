/* The page's SQLite file layer (its library is built with SQLITE_OS_OTHER=1, see web.sh).
 *
 * The page only reads the rule database it ships, so instead of SQLite's unix layer (locks,
 * journals, mmap, temporary files and the many system calls behind them) it gets this one:
 * files opened read-only through plain POSIX calls, reads and sizes, locks that hold nothing
 * (one page, one connection at a time). Opening reports the file read-only, so SQLite never
 * asks to write: a write, truncation or delete fails as on a read-only file. As with the unix
 * layer, a missing file is created (empty) when the open asks for that, so a missing or
 * wrong database gives the same errors as on the desktop. Not for anything that writes. */
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "sqlite3.h"

typedef struct PageFile {
  sqlite3_file m_base;
  int m_fd;
} PageFile;

static int pageClose(sqlite3_file* a_file) {
  close(((PageFile*)a_file)->m_fd);
  return SQLITE_OK;
}

static int pageRead(sqlite3_file* a_file, void* a_buffer, int a_amount, sqlite3_int64 a_offset) {
  const int fd = ((PageFile*)a_file)->m_fd;
  char* out = a_buffer;
  int got = 0;
  while (got < a_amount) {
    const ssize_t n = pread(fd, out + got, (size_t)(a_amount - got), (off_t)(a_offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SQLITE_IOERR_READ;
    if (n == 0) break;
    got += (int)n;
  }
  if (got == a_amount) return SQLITE_OK;
  /* SQLite wants the rest zeroed on a short read (the end of the file). */
  memset(out + got, 0, (size_t)(a_amount - got));
  return SQLITE_IOERR_SHORT_READ;
}

static int pageWrite(sqlite3_file* a_file, const void* a_buffer, int a_amount,
                     sqlite3_int64 a_offset) {
  (void)a_file; (void)a_buffer; (void)a_amount; (void)a_offset;
  return SQLITE_READONLY;
}

static int pageTruncate(sqlite3_file* a_file, sqlite3_int64 a_size) {
  (void)a_file; (void)a_size;
  return SQLITE_READONLY;
}

static int pageSync(sqlite3_file* a_file, int a_flags) {
  (void)a_file; (void)a_flags;
  return SQLITE_OK;
}

static int pageFileSize(sqlite3_file* a_file, sqlite3_int64* a_size) {
  struct stat status;
  if (fstat(((PageFile*)a_file)->m_fd, &status) != 0) return SQLITE_IOERR_FSTAT;
  *a_size = status.st_size;
  return SQLITE_OK;
}

static int pageLock(sqlite3_file* a_file, int a_level) {
  (void)a_file; (void)a_level;
  return SQLITE_OK;
}

static int pageCheckReservedLock(sqlite3_file* a_file, int* a_reserved) {
  (void)a_file;
  *a_reserved = 0;
  return SQLITE_OK;
}

static int pageFileControl(sqlite3_file* a_file, int a_op, void* a_arg) {
  (void)a_file; (void)a_op; (void)a_arg;
  return SQLITE_NOTFOUND;
}

static int pageSectorSize(sqlite3_file* a_file) {
  (void)a_file;
  return 4096;
}

/* Immutable: SQLite then neither locks nor looks for a journal to roll back. */
static int pageDeviceCharacteristics(sqlite3_file* a_file) {
  (void)a_file;
  return SQLITE_IOCAP_IMMUTABLE;
}

static const sqlite3_io_methods s_pageMethods = {
  1, pageClose, pageRead, pageWrite, pageTruncate, pageSync, pageFileSize, pageLock,
  pageLock /* unlock */, pageCheckReservedLock, pageFileControl, pageSectorSize,
  pageDeviceCharacteristics,
};

static int pageOpen(sqlite3_vfs* a_vfs, const char* a_name, sqlite3_file* a_file, int a_flags,
                    int* a_outFlags) {
  (void)a_vfs;
  /* No name is a temporary file; with temporary storage in memory SQLite asks for none. */
  if (!a_name) return SQLITE_CANTOPEN;
  int fd;
  do {
    fd = open(a_name, O_RDONLY | ((a_flags & SQLITE_OPEN_CREATE) ? O_CREAT : 0), 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return SQLITE_CANTOPEN;
  PageFile* file = (PageFile*)a_file;
  file->m_fd = fd;
  file->m_base.pMethods = &s_pageMethods;
  if (a_outFlags)
    *a_outFlags = (a_flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  return SQLITE_OK;
}

static int pageDelete(sqlite3_vfs* a_vfs, const char* a_name, int a_syncDirectory) {
  (void)a_vfs; (void)a_name; (void)a_syncDirectory;
  return SQLITE_IOERR_DELETE;
}

static int pageAccess(sqlite3_vfs* a_vfs, const char* a_name, int a_what, int* a_result) {
  (void)a_vfs; (void)a_name; (void)a_what;
  /* Asked only about journals, and none is ever written beside a read-only file. */
  *a_result = 0;
  return SQLITE_OK;
}

static int pageFullPathname(sqlite3_vfs* a_vfs, const char* a_name, int a_size, char* a_out) {
  (void)a_vfs;
  sqlite3_snprintf(a_size, a_out, "%s", a_name);
  return SQLITE_OK;
}

static int pageRandomness(sqlite3_vfs* a_vfs, int a_size, char* a_out) {
  (void)a_vfs;
  /* Seeds SQLite's own generator, which a read-only connection has no use for. */
  memset(a_out, 0, (size_t)a_size);
  return a_size;
}

static int pageSleep(sqlite3_vfs* a_vfs, int a_microseconds) {
  (void)a_vfs;
  return a_microseconds;
}

static int pageCurrentTime(sqlite3_vfs* a_vfs, double* a_julianDay) {
  (void)a_vfs;
  *a_julianDay = 2440587.5 + (double)time(NULL) / 86400.0;
  return SQLITE_OK;
}

static sqlite3_vfs s_pageVfs = {
  1, sizeof(PageFile), 512, 0, "page", 0, pageOpen, pageDelete, pageAccess, pageFullPathname,
  0, 0, 0, 0, pageRandomness, pageSleep, pageCurrentTime, 0,
};

int sqlite3_os_init(void) {
  return sqlite3_vfs_register(&s_pageVfs, 1);
}

int sqlite3_os_end(void) {
  return SQLITE_OK;
}
