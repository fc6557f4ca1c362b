#pragma once
// The module searcher both script states use in place of Lua's file searcher:
// modules are found through the file access layer (patch folder, resource
// folder, package) along the templates of package.path.

struct lua_State;

// The body of a searcher for `require`: argument 1 is the module name, the
// package table sits at `nPackageIndex`. Pushes the compiled chunk, or the
// "\n\tno file '...'" lines when no template matched, and returns 1; raises
// the loader's errors ("error loading module ..."). A found file that is empty
// fails to load unless `bEmptyIsChunk`, when it compiles to an empty chunk.
// Precompiled chunks are accepted only from the packages and the resource
// folder: Lua 5.1 loads them unverified, and the patch folder holds downloads.
int QoScriptSearch(lua_State* L, int nPackageIndex, bool bEmptyIsChunk = false);
