#pragma once
// The native headers the generated script binding (LuaExport.pkg) is compiled
// against.

#include "StringT.h"
