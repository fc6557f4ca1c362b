/*
 * Builds a packed resource folder once per program and boots the environment root over it before
 * each test. The build collects files in a map from package path to content: the demo's scripts
 * first, then the test's own tree, then the compiled tables, so a later entry replaces an earlier
 * one at the same path. PackFolders then writes one package per top folder. The folder and the
 * build error stay in statics; SetUp checks the error before it creates the root and publishes the
 * TEST_ globals that code given to Run can use. TearDown undoes the boot, even after a SetUp that
 * stopped halfway.
 */
#include "ScriptEnvFixture.h"

#include "EnvRoot.h"
#include "GameScript/QoLua.h"
#include "MountedRes.h"
#include "QoLog.h"
#include "QoTableFixture.h"

#include <engine/Director.h>
#include <engine/Log.h>
#include <filesystem>
#include <set>
#include <tolua++.h>
#include <tuple>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

// Null until the first suite is set up. Being set also marks the build as done, so later suites
// reuse the folder.
std::unique_ptr<TempDir> ScriptEnvFixture::s_res;
std::string ScriptEnvFixture::s_resError;

namespace {

namespace fs = std::filesystem;

// Every regular file below `root`, at `prefix` + its path relative to it.
bool AddTree(const fs::path& root, const std::string& prefix, PackagedFiles& files, std::string& error)
{
    std::error_code ec;
    // A missing folder adds nothing and is no failure.
    if (!fs::is_directory(root, ec))
        return true;
    // Incrementing with an error code ends the walk instead of throwing, and ec then tells a
    // failed listing from a finished one.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        // generic_string gives '/' on any platform, the separator PackFolders splits on. With the
        // prefix "script/base/", a file a/b.lua below root becomes script/base/a/b.lua.
        const std::string relative = fs::relative(it->path(), root).generic_string();
        files[prefix + relative] = ReadFileText(it->path().string());
    }
    if (ec)
        error = "cannot list " + root.string() + ": " + ec.message();
    return !ec;
}

// res/db/<table>.csv becomes the table file db/<table>.sql, compiled against
// the demo's configuration scripts as the demo's own tables are.
bool AddTables(const fs::path& dbFolder, PackagedFiles& files, std::string& error)
{
    std::error_code ec;
    if (!fs::is_directory(dbFolder, ec))
        return true;
    TempDir work;
    for (const fs::directory_entry& entry : fs::directory_iterator(dbFolder, ec)) {
        if (entry.path().extension() != ".csv")
            continue;
        // item.csv compiles to item.sql in the work folder and is stored as db/item.sql.
        const std::string table = entry.path().stem().string();
        const std::string out = work / (table + ".sql");
        if (!BuildTable(ReadFileText(entry.path().string()), out, table, QO_DEMO_DIR)) {
            error = "qotable could not compile " + entry.path().string();
            return false;
        }
        files["db/" + table + ".sql"] = ReadFileText(out);
    }
    return !ec;
}

// The package manager finds a file's package by the file's first folder, so
// every top folder becomes its own package ("shell/a.txt" in shell.pak), all
// listed in ini/data.ini as the game lists its packages.
bool PackFolders(const PackagedFiles& files, const std::string& res, std::string& error)
{
    TempDir tree;
    std::set<std::string> folders;
    for (const auto& file : files) {
        // "shell/a.txt" has its slash at 5, which gives the folder "shell"; "a.txt" has none and
        // stops the build.
        const size_t slash = file.first.find('/');
        if (slash == std::string::npos) {
            error = "res/" + file.first + " is outside every folder: no package holds it";
            return false;
        }
        folders.insert(file.first.substr(0, slash));
    }
    std::string list;
    for (const std::string& folder : folders)
        list += folder + ".pak\n";
    if (!WriteFiles(tree.Path(), files) || !WriteFiles(res, { { "ini/data.ini", list } })) {
        error = "cannot write the files to pack";
        return false;
    }
    for (const std::string& folder : folders) {
        if (!MakePackage(res + folder + ".pak", tree.Path(), { folder })) {
            error = "qopack could not pack " + folder;
            return false;
        }
    }
    return true;
}

} // namespace

void ScriptEnvFixture::SetUpTestSuite()
{
    // One resource folder serves the whole program; the scripts only read it.
    if (s_res)
        return;
    const fs::path demo = QO_DEMO_DIR;
    const fs::path own = QO_LUA_EXPORT_TEST_DIR;
    // The demo's configuration scripts and the class library every host start
    // requires; a file of res/ at the same path replaces the demo's.
    PackagedFiles files;
    std::string error;
    // The chain stops at the first step that fails, so a later step cannot overwrite its error
    // text.
    const bool made = AddTree(demo / "script/base", "script/base/", files, error)
        && AddTree(own / "res", "", files, error) && AddTables(own / "res/db", files, error);
    for (const char* script : { "script/EnvConfig.lua", "script/GameConfig.lua" }) {
        if (!files.count(script))
            files[script] = ReadFileText((demo / script).string());
    }
    // Made even after a failed step, so the next suite does not build again.
    s_res = std::make_unique<TempDir>();
    if (!made || !PackFolders(files, s_res->Path(), error))
        s_resError = error;
}

void ScriptEnvFixture::SetUp()
{
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_EQ("", s_resError);
    IEnvAdapter::EnvInfo info;
    info.nScreenWidth = 640;
    info.nScreenHeight = 960;
    info.strResPath = Res();
    info.strDocPath = Doc();
    info.strDeviceName = "Pixel 7";
    info.nVersion = 7;
    info.strUniqueId = "device-1";
    info.strVersionName = "1.7.0";
    info.strOperatorPath = m_doc / "op/";
    info.strPkgIdentifier = "com.velmora.qo";
    ASSERT_TRUE(CEnvRoot::CreateSingleton());
    ASSERT_TRUE(CEnvRoot::GetSingleton()->OnInit(info));
    // Fetched after OnInit, because State() answers null until the Lua host exists.
    lua_State* L = State();
    ASSERT_NE(nullptr, L);
    for (const auto& [name, value] : { std::pair { "TEST_RES", Res() }, std::pair { "TEST_DOC", Doc() },
             std::pair { "TEST_PATCH", Patch() } }) {
        lua_pushlstring(L, value.data(), value.size());
        lua_setglobal(L, name);
    }
    // The handlers travel as their base: the binding reads the pointer as a QoEvtFunc*.
    QoEvtFunc* answerType = &m_answerType;
    QoEvtFunc* answerZero = &m_answerZero;
    for (const auto& [name, object, type] :
        { std::tuple<const char*, void*, const char*> { "TEST_EVTFUNC_TYPE", answerType, "QoEvtFunc" },
            std::tuple<const char*, void*, const char*> { "TEST_EVTFUNC_ZERO", answerZero, "QoEvtFunc" },
            std::tuple<const char*, void*, const char*> {
                "TEST_EVENT_ARGS", &m_eventArgs, "QoEvent::Args" } }) {
        tolua_pushusertype(L, object, type);
        lua_setglobal(L, name);
    }
}

void ScriptEnvFixture::TearDown()
{
    // A SetUp that failed early may leave no root, hence the check. OnDestroy needs the object, so
    // it comes before the release.
    if (CEnvRoot::HasSingleton()) {
        CEnvRoot::GetSingleton()->OnDestroy();
        CEnvRoot::ReleaseSingleton();
    }
    engine::SetLogHook(nullptr);
    LogInit("");
    if (engine::Director::hasInstance())
        engine::Director::destroyInstance();
}

lua_State* ScriptEnvFixture::State() const
{
    return CQoLua::HasSingleton() ? CQoLua::GetSingleton()->GetState() : nullptr;
}

const std::string& ScriptEnvFixture::Res() const
{
    return s_res->Path();
}

std::string ScriptEnvFixture::Run(const std::string& source)
{
    lua_State* L = State();
    if (!L)
        return "no Lua host";
    const int top = lua_gettop(L);
    std::string error;
    // The call runs only if the chunk compiled; either failure leaves its error value on top of
    // the stack. The name "=test" makes positions read "test:1:".
    if (luaL_loadbuffer(L, source.data(), source.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        // Null for an error value that is neither a string nor a number, such as a table. The text
        // is copied before lua_settop drops the value that owns it.
        const char* text = lua_tostring(L, -1);
        error = text ? text : "(error without text)";
    }
    lua_settop(L, top);
    return error;
}
