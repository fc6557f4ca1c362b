// Modules found by `require` through the host's searcher and search path.
#include "GameScript/QoLua.h"
#include "LuaHost.h"
#include "ObjectLuaFiles.h"
#include "Precompile.h"
#include "QoPackFixture.h"
#include "StringT.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

const char* const kTemplates[] = {
    "script/?.lua",
    "script/UI/?.lua",
    "script/Logic/?.lua",
    "script/Net/?.lua",
    "script/Module/?/init.lua",
    "script/Module/?.lua",
    "script/Stage/?.lua",
    "script/base/?.lua",
    "script/base/?/init.lua",
    "script/base/UI/?.lua",
    "script/base/dependencies/?.lua",
    "script/base/dependencies/?/init.lua",
};

std::string Candidate(const char* szTemplate, const std::string& stem, bool bDat)
{
    StringT candidate(szTemplate);
    candidate.ReplaceStr("?", stem);
    if (bDat)
        candidate.ReplaceStr(".lua", ".dat");
    return candidate;
}

class QoLuaSearchTest : public ::testing::Test {
protected:
    // Mounts the class library plus `packaged`, then starts the host.
    void Start(std::map<std::string, std::string> packaged = {})
    {
        for (const auto& file : ObjectLuaFiles())
            packaged.insert(file);
        ASSERT_TRUE(m_res.Mount("script.pak", packaged));
        m_host = std::make_unique<LuaHost>();
        ASSERT_TRUE(m_host->Ready());
    }
    // pcall(require, name): "ok:<result>" or "error:<message>".
    std::string Require(const std::string& name)
    {
        EXPECT_EQ(m_host->Run("package.loaded['" + name
                      + "'] = nil\n"
                        "local ok, result = pcall(require, '"
                      + name
                      + "')\n"
                        "outcome = (ok and 'ok:' or 'error:') .. tostring(result)"),
            "");
        return m_host->Eval("outcome");
    }

    MountedRes m_res;
    std::unique_ptr<LuaHost> m_host;
};

TEST_F(QoLuaSearchTest, InitReplacesTheSearchersAndSetsTheTwelveTemplatePath)
{
    ASSERT_TRUE(m_res.Mount("script.pak", ObjectLuaFiles()));
    ASSERT_TRUE(CQoLua::CreateSingleton());
    lua_State* L = CQoLua::GetSingleton()->GetState();
    ASSERT_NE(L, nullptr);
    auto eval = [L](const std::string& expression) {
        luaL_dostring(L, ("return tostring(" + expression + ")").c_str());
        const std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    };
    // What the engine's state held before: an extra searcher and a preload.
    luaL_dostring(L, "table.insert(package.loaders, function() end); package.preload.x = print");
    EXPECT_TRUE(CQoLua::GetSingleton()->Init());

    std::string expectedPath;
    for (const char* szTemplate : kTemplates)
        expectedPath += std::string(szTemplate) + ";";
    EXPECT_EQ(eval("package.path"), expectedPath);
    EXPECT_EQ(eval("#package.loaders"), "4");
    EXPECT_EQ(eval("next(package.preload)"), "nil");
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    lua_rawgeti(L, -1, 2);
    EXPECT_EQ(lua_tocfunction(L, -1), QoLuaLoader);
    lua_pop(L, 3);
    // The class library came through template 12 and loaded once.
    EXPECT_EQ(eval("objectluaLoads"), "1");
    EXPECT_EQ(eval("mixinLoads"), "1");
    EXPECT_EQ(eval("type(package.loaded.objectlua)"), "table");
    CQoLua::ReleaseSingleton();
}

TEST_F(QoLuaSearchTest, EachTemplateIsTriedInOrderLuaBeforeDat)
{
    Start();
    std::vector<std::string> candidates;
    for (const char* szTemplate : kTemplates) {
        candidates.push_back(Candidate(szTemplate, "ui/main", false));
        candidates.push_back(Candidate(szTemplate, "ui/main", true));
    }
    ASSERT_EQ(candidates.size(), 24u);
    for (size_t i = 0; i < candidates.size(); ++i)
        ASSERT_TRUE(WriteFiles(m_res.Patch(), { { candidates[i], "return " + std::to_string(i) } }));
    // Each candidate wins over every later one; removing it uncovers the next.
    for (size_t i = 0; i < candidates.size(); ++i) {
        EXPECT_EQ(Require("ui.main"), "ok:" + std::to_string(i)) << candidates[i];
        ASSERT_EQ(std::remove(m_res.Patch(candidates[i]).c_str()), 0);
    }

    std::string noFileLines;
    for (const char* szTemplate : kTemplates)
        noFileLines += "\n\tno file '" + Candidate(szTemplate, "ui/main", true) + "'";
    const std::string outcome = Require("ui.main");
    EXPECT_EQ(outcome.rfind("error:module 'ui.main' not found:", 0), 0u) << outcome;
    EXPECT_NE(outcome.find(noFileLines), std::string::npos) << outcome;
    EXPECT_EQ(outcome.find("no file 'script/ui/main.lua'"), std::string::npos) << outcome;
}

TEST_F(QoLuaSearchTest, DatOnlyModuleLoadsUnderItsOwnName)
{
    Start({ { "script/base/x.dat", "local M = {}\nfunction M.fail() error('boom') end\nreturn M\n" } });
    EXPECT_EQ(m_host->Run("x = require 'x'"), "");
    EXPECT_EQ(m_host->Eval("select(2, pcall(x.fail))"), "script/base/x.dat:2: boom");
}

TEST_F(QoLuaSearchTest, PackagedAndLooseFilesAreFoundPatchFirst)
{
    Start({ { "script/Logic/rules.lua", "return 'packaged'" } });
    EXPECT_EQ(Require("rules"), "ok:packaged");
    ASSERT_TRUE(WriteFiles(m_res.Patch(), { { "script/Logic/rules.lua", "return 'patched'" } }));
    EXPECT_EQ(Require("rules"), "ok:patched");
}

// The game ships its scripts precompiled, and a patch replaces them in the
// patch folder: the patched start module is the one the host starts.
TEST_F(QoLuaSearchTest, APrecompiledModuleInThePatchFolderReplacesThePackagedOne)
{
    const std::string shipped = Precompile("function OnSysStartup() started = 'shipped' end");
    const std::string patched = Precompile("function OnSysStartup() started = 'patched' end");
    ASSERT_FALSE(shipped.empty());
    ASSERT_FALSE(patched.empty());
    Start({ { "script/HostAdapter.dat", shipped } });
    ASSERT_TRUE(WriteFiles(m_res.Patch(), { { "script/HostAdapter.dat", patched } }));
    EXPECT_TRUE(CQoLua::GetSingleton()->Startup());
    EXPECT_EQ(m_host->Eval("started"), "patched");
}

TEST_F(QoLuaSearchTest, LoadFailuresNameTheModuleAndTheFile)
{
    Start({ { "script/bad.lua", "return +" } });
    ASSERT_TRUE(WriteFiles(m_res.Patch(), { { "script/empty.lua", "" } }));

    const std::string empty = Require("empty");
    EXPECT_EQ(empty.rfind("error:error loading module 'empty' from file 'script/empty.lua':\n\t"
                          "cannot open script/empty.lua: ",
                  0),
        0u)
        << empty;
    EXPECT_EQ(Require("bad"),
        "error:error loading module 'bad' from file 'script/bad.lua':\n\tscript/bad.lua:1: unexpected symbol "
        "near "
        "'+'");
}

TEST_F(QoLuaSearchTest, PathIsReadAnewOnEveryRequire)
{
    Start();
    ASSERT_TRUE(WriteFiles(m_res.Patch(), { { "script/custom/tool.lua", "return 'custom'" } }));
    EXPECT_EQ(m_host->Run("package.path = 'script/custom/?.lua'"), "");
    EXPECT_EQ(Require("tool"), "ok:custom");
    EXPECT_EQ(m_host->Run("package.path = {}"), "");
    EXPECT_EQ(Require("tool"), "error:'package.path' must be a string");
}

} // namespace
