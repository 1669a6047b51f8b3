// Library functions of the page's module that replace emscripten's own (web.cmake links
// this file with --js-library).
//
// fsync: with Asyncify (which the start-up's steps use) emscripten's fd_sync waits for a
// write of the whole IndexedDB folder, a wait only main's start-up could survive, while
// the game also syncs its record from a frame. Here it does what it does without
// Asyncify: the files in memory are all there is to sync, and the page writes the record
// folder to IndexedDB itself after each save (web.js keepRecord).
mergeInto(LibraryManager.library, {
  fd_sync__deps: ['$SYSCALLS', '$FS'],
  fd_sync__sig: 'ii',
  fd_sync: function (fd) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      if (stream.stream_ops && stream.stream_ops.fsync) return -stream.stream_ops.fsync(stream);
      return 0;
    } catch (error) {
      if (!(error instanceof FS.ErrnoError)) throw error;
      return error.errno;
    }
  }
});
