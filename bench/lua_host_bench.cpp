// The Lua host against the bare Lua API doing the same work in the same
// state: CQoLua::LuaCall of an empty global against lua_pcall of it, and
// QoLuaLoader finding a 10 KB module through the first template in a package
// against luaL_loadbuffer of the same bytes.
#include "BenchMain.h"
#include "GameScript/QoLua.h"
#include "QoFileAccess.h"
#include "QoPackFixture.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// Borrowed from the CQoLua singleton by Prepare, so it must not be used once tearDown has released
// that singleton.
lua_State* g_L = nullptr;
std::string g_module;
std::unique_ptr<TempDir> g_dir;

void BM_LuaCall(benchmark::State& state)
{
    for (auto _ : state) {
        lua_getglobal(g_L, "Empty");
        if (CQoLua::LuaCall(g_L, 0, 0) != 0) {
            state.SkipWithError("LuaCall failed");
            break;
        }
    }
}
BENCHMARK(BM_LuaCall);

void BM_BarePcall(benchmark::State& state)
{
    for (auto _ : state) {
        lua_getglobal(g_L, "Empty");
        // The call pops the function and asks for no results, so the stack is as deep after an
        // iteration as before it.
        if (lua_pcall(g_L, 0, 0, 0) != 0) {
            state.SkipWithError("lua_pcall failed");
            break;
        }
    }
}
BENCHMARK(BM_BarePcall);

// Calls the loader directly instead of through require, whose package.loaded cache would answer
// from the second iteration on without searching.
void BM_QoLuaLoader(benchmark::State& state)
{
    for (auto _ : state) {
        lua_pushcfunction(g_L, QoLuaLoader);
        lua_pushstring(g_L, "bench_module");
        // A Lua loader may report a missing module by returning a message string, which is no
        // error to lua_pcall, so the result's type is checked too.
        if (lua_pcall(g_L, 1, 1, 0) != 0 || !lua_isfunction(g_L, -1)) {
            state.SkipWithError("QoLuaLoader did not find the module");
            break;
        }
        // Drops the compiled chunk unrun; otherwise every iteration would leave one more value on
        // the Lua stack.
        lua_pop(g_L, 1);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g_module.size()));
}
BENCHMARK(BM_QoLuaLoader);

void BM_LoadBuffer(benchmark::State& state)
{
    for (auto _ : state) {
        // Only compiles the chunk, as the loader side does. The leading @ tells Lua that the chunk
        // name is a file name.
        if (luaL_loadbuffer(g_L, g_module.data(), g_module.size(), "@script/bench_module.lua") != 0) {
            state.SkipWithError("luaL_loadbuffer failed");
            break;
        }
        lua_pop(g_L, 1);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g_module.size()));
}
BENCHMARK(BM_LoadBuffer);

// A module of about 10 KB in the shape game modules have: tables of small
// functions.
std::string MakeModule()
{
    std::string text = "local M = {}\n";
    // The size is tested before each append, so the text ends just past 10,240 bytes: handler0 to
    // handler91, 92 functions in all.
    for (int i = 0; text.size() < 10 * 1024; ++i) {
        char line[160];
        // With a two-digit i one function takes 112 characters, well within the 160 of the buffer.
        std::snprintf(line, sizeof(line),
            "function M.handler%d(a, b)\n  local sum = a + b * %d\n  if sum > 10 then return 'big' .. sum "
            "end\n"
            "  return sum\nend\n",
            i, i);
        text += line;
    }
    return text + "return M\n";
}

bool Prepare(const TempDir& dir)
{
    g_module = MakeModule();
    const std::string tree = dir / "tree/";
    const std::string res = dir / "res/";
    const std::string patch = dir / "patch/";
    if (!WriteFiles(tree,
            { { "script/bench_module.lua", g_module },
                { "script/base/dependencies/objectlua/init.lua", "return {}" },
                { "script/base/dependencies/objectlua/Mixin.lua", "" } })
        || !WriteFiles(res, { { "ini/data.ini", "script.pak\n" } }) || !WriteFiles(patch, { { "keep", "" } })
        || !MakePackage(res + "script.pak", tree))
        return false;
    // The package must be written before this point. Packages are opened before the Lua host
    // starts, and tearDown undoes the two in reverse.
    if (QoPackagesInit(res.c_str(), patch.c_str()) != QOR_OK || !CQoLua::CreateSingleton()
        || !CQoLua::GetSingleton()->Init())
        return false;
    g_L = CQoLua::GetSingleton()->GetState();
    return luaL_dostring(g_L, "function Empty() end\nfunction OnSysShutdown() end") == 0;
}

} // namespace

QoBenchProgram QoDescribeBenchProgram()
{
    QoBenchProgram program;
    // The names must match the registered benchmarks. The number is the allowed time ratio: at 100
    // ns for the bare call, LuaCall may take 130 ns.
    program.ratios = { { "BM_LuaCall", "BM_BarePcall", 1.3 }, { "BM_QoLuaLoader", "BM_LoadBuffer", 1.5 } };
    program.setUp = [] {
        g_dir = std::make_unique<TempDir>();
        if (Prepare(*g_dir))
            return true;
        std::fprintf(stderr, "lua_host_bench: could not prepare the host\n");
        return false;
    };
    program.tearDown = [] {
        CQoLua::ReleaseSingleton();
        QoPackagesClose(nullptr);
        // Goes last, because the package opened by Prepare lies in this directory.
        g_dir.reset();
    };
    return program;
}
