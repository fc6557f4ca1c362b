#pragma once
// The SpriteMap record of a texture name, read byte-safely. Game thread only
// (the configuration database is).

#include "StringT.h"

// Whether `file` has a SpriteMap record; `plist` then gets its plist column
// ("" for an empty cell). False for null or "", and when the table is missing
// or has another structure.
bool FindSpriteMapPlist(const char* file, StringT& plist);
