// The script binding against bare Lua doing the same work in the same host
// state: the bound method GetFontSize of the CQoUtil singleton called in a Lua
// loop against a plain C function around the same native call, called as a
// method of a plain userdata in the same kind of loop,
// and the global QoZlibDeflate of 64 KiB called from Lua against
// Qo::Zlib::Deflate of the same bytes called from C++.
#include "BenchMain.h"
#include "GameScript/QoLua.h"
#include "QoFileAccess.h"
#include "QoPackFixture.h"
#include "QoUtil.h"
#include "QoZip.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <memory>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

constexpr int kCallsPerLoop = 1000;

lua_State* g_L = nullptr;
StringT g_deflateInput;
std::unique_ptr<TempDir> g_dir;

// What the bound method does, without the binding's checks and dispatch:
// the receiver is a plain userdata holding the singleton's pointer.
int BareGetFontSize(lua_State* L)
{
    const CQoUtil* util = *static_cast<const CQoUtil* const*>(lua_touserdata(L, 1));
    lua_pushnumber(L, util->GetFontSize());
    return 1;
}

// The global BareUtil: a userdata with the singleton's pointer whose
// metatable's __index table holds BareGetFontSize, so the scripts call it
// with the same method syntax as the bound one.
void PushBareUtil(lua_State* L)
{
    *static_cast<const CQoUtil**>(lua_newuserdata(L, sizeof(const CQoUtil*))) = CQoUtil::GetSingleton();
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, BareGetFontSize);
    lua_setfield(L, -2, "GetFontSize");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "BareUtil");
}

// Calls the global Lua function `name` with one number.
bool CallLoop(const char* name, int count)
{
    lua_getglobal(g_L, name);
    lua_pushnumber(g_L, count);
    return lua_pcall(g_L, 1, 0, 0) == 0;
}

void BM_BoundMethodFromLua(benchmark::State& state)
{
    for (auto _ : state) {
        if (!CallLoop("BoundLoop", kCallsPerLoop)) {
            state.SkipWithError("the bound loop failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCallsPerLoop);
}
BENCHMARK(BM_BoundMethodFromLua);

void BM_BareFunctionFromLua(benchmark::State& state)
{
    for (auto _ : state) {
        if (!CallLoop("BareLoop", kCallsPerLoop)) {
            state.SkipWithError("the bare loop failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCallsPerLoop);
}
BENCHMARK(BM_BareFunctionFromLua);

void BM_QoZlibDeflateFromLua(benchmark::State& state)
{
    for (auto _ : state) {
        if (!CallLoop("DeflateLoop", 1)) {
            state.SkipWithError("QoZlibDeflate failed");
            break;
        }
    }
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g_deflateInput.size()));
}
BENCHMARK(BM_QoZlibDeflateFromLua);

void BM_ZlibDeflateFromCpp(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Qo::Zlib::Deflate(g_deflateInput));
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g_deflateInput.size()));
}
BENCHMARK(BM_ZlibDeflateFromCpp);

// 64 KiB of words from a small vocabulary with a zero byte now and then:
// compressible like game data, and only passing whole when the call is
// byte-safe.
StringT MakeDeflateInput()
{
    static const char* const kWords[]
        = { "sprite ", "atlas ", "frame ", "gold ", "quest ", "level ", "7 ", "42 " };
    StringT text;
    uint32_t seed = 12345;
    while (text.size() < 64 * 1024) {
        seed = seed * 1103515245u + 12345u;
        text += kWords[(seed >> 16) % 8];
        if ((seed >> 8) % 61 == 0)
            text += '\0';
    }
    text.resize(64 * 1024);
    return text;
}

const char* const kLoops = "local util = CQoUtil:GetSingleton()\n"
                           "local bare = BareUtil\n"
                           "function BoundLoop(n) for i = 1, n do util:GetFontSize() end end\n"
                           "function BareLoop(n) for i = 1, n do bare:GetFontSize() end end\n"
                           "function DeflateLoop(n) for i = 1, n do QoZlibDeflate(DeflateInput) end end\n"
                           "function OnSysShutdown() end\n";

// The compressed bytes QoZlibDeflate answers the scripts for DeflateInput.
StringT DeflateInLua()
{
    lua_getglobal(g_L, "QoZlibDeflate");
    lua_getglobal(g_L, "DeflateInput");
    if (lua_pcall(g_L, 1, 1, 0) != 0) {
        lua_pop(g_L, 1);
        return StringT();
    }
    size_t length = 0;
    const char* data = lua_tolstring(g_L, -1, &length);
    StringT out(data, length);
    lua_pop(g_L, 1);
    return out;
}

bool Prepare(const TempDir& dir)
{
    g_deflateInput = MakeDeflateInput();
    const std::string tree = dir / "tree/";
    const std::string res = dir / "res/";
    const std::string patch = dir / "patch/";
    if (!WriteFiles(tree,
            { { "script/base/dependencies/objectlua/init.lua", "return {}" },
                { "script/base/dependencies/objectlua/Mixin.lua", "" } })
        || !WriteFiles(res,
            { { "ini/data.ini", "script.pak\n" }, { "ini/font.ini", "android=DroidSans|24\n" },
                { "ini/strres.ini", "1=bench\n" } })
        || !WriteFiles(patch, { { "keep", "" } }) || !MakePackage(res + "script.pak", tree))
        return false;
    if (QoPackagesInit(res.c_str(), patch.c_str()) != QOR_OK || !CQoUtil::CreateSingleton()
        || !CQoLua::CreateSingleton() || !CQoLua::GetSingleton()->Init())
        return false;
    g_L = CQoLua::GetSingleton()->GetState();
    PushBareUtil(g_L);
    lua_pushlstring(g_L, g_deflateInput.data(), g_deflateInput.size());
    lua_setglobal(g_L, "DeflateInput");
    if (luaL_dostring(g_L, kLoops) != 0)
        return false;
    // Both sides must do the same work: the same bytes in, the same stream out.
    return CQoUtil::GetSingleton()->GetFontSize() == 24
        && DeflateInLua() == Qo::Zlib::Deflate(g_deflateInput);
}

} // namespace

QoBenchProgram QoDescribeBenchProgram()
{
    QoBenchProgram program;
    program.ratios = { { "BM_BoundMethodFromLua", "BM_BareFunctionFromLua", 3.0 },
        { "BM_QoZlibDeflateFromLua", "BM_ZlibDeflateFromCpp", 1.1 } };
    program.setUp = [] {
        g_dir = std::make_unique<TempDir>();
        if (Prepare(*g_dir))
            return true;
        std::fprintf(stderr, "lua_export_bench: could not prepare the host\n");
        return false;
    };
    program.tearDown = [] {
        CQoLua::ReleaseSingleton();
        CQoUtil::ReleaseSingleton();
        QoPackagesClose(nullptr);
        g_dir.reset();
    };
    return program;
}
