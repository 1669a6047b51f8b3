// Limits that modules on different levels agree on, kept below all of them so that each
// reads the one number: how many tile types there are (the rules deal that many, the main
// sheet holds a sprite for each) and the largest window zoom (the window offers it, the
// settings file keeps it). Standard library free, so any tool can include it.
#pragma once

const int c_numTileTypes = 12;
const int c_maxWindowZoom = 4;
