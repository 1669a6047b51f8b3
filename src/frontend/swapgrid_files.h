// Where this run of the game takes its files from, decided once at start-up before anything
// is opened. Started from the build tree the game keeps the working directory's files, as it
// always has. Installed (the data folder beside the executable's, see paths.h), it reads its
// data and database there and keeps the record in the player's data folder, and it refuses
// to start without a file it needs rather than play with pieces missing.
#pragma once

// False, after one line naming the path it looked for, when the installed game lacks its
// rule database or a data file the database lists; main then exits with status 1. A record
// folder that cannot be made or written is said once; the game plays on without a record.
bool locateGameFiles(const char* a_argv0);
