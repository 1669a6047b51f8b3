// Where this run of the game takes its files from, decided once at start-up before anything
// is opened. Started from the build tree the game keeps the working directory's files, as it
// always has. Installed (the data folder beside the executable's, see paths.h), it reads its
// data and database there and keeps the record in the player's data folder, and it refuses
// to start without a file it needs rather than play with pieces missing.
#pragma once

#include "game.h"

// False, after one line naming the path and what is wrong, when the installed game lacks its
// rule database or a data file the database lists, or when (in either layout) such a file is
// a folder, FIFO or device; main then exits with status 1. A record folder that cannot be
// made or written is said once; the game plays on without a record. HOME unset, the home
// folder is the one the system's user database names.
bool locateGameFiles(const char* a_argv0);

// A new game's deal and rule load, as createNewGame makes them, except that rules which
// cannot be read now (the database removed, emptied or damaged while the game runs) leave
// the rules read before in place, said once until they can be read again (a_said), and no
// database file is ever made. False when the board could not be dealt or no rules are held.
bool dealKeepingRules(Game& a_game, int a_width, int a_height, int a_numTileTypes, bool& a_said);
