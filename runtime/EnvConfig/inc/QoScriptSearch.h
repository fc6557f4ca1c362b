#pragma once
// What both script states (the Lua host's and the configuration
// interpreter's) share: the standard libraries they open and the module
// searcher they use in place of Lua's file searcher, which finds modules
// through the file access layer (patch folder, resource folder, package) along
// the templates of package.path.

struct lua_State;

// Opens base, package, table, string, math, io and os, in that order, each by
// calling its opener with its name. Reopening "package" gives `require` a
// fresh searcher list and an empty package.preload.
void QoOpenScriptLibraries(lua_State* L);
// Opens one library the same way.
void QoOpenScriptLibrary(lua_State* L, int (*open)(lua_State*), const char* name);

// The body of a searcher for `require`: argument 1 is the module name, the
// package table sits at `nPackageIndex`. Pushes the compiled chunk, or the
// "\n\tno file '...'" lines when no template matched, and returns 1; raises
// the loader's errors ("error loading module ..."). A found file that is empty
// fails to load unless `bEmptyIsChunk`, when it compiles to an empty chunk.
// Source text and precompiled chunks load alike from wherever the file access
// layer finds them, so the patch folder replaces packaged ones of either kind.
int QoScriptSearch(lua_State* L, int nPackageIndex, bool bEmptyIsChunk = false);
