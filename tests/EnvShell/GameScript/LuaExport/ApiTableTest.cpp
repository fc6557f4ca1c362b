// The API table: every row of api/core.lua, api/shell.lua, api/utilities.lua,
// api/http.lua and api/channel.lua run in the booted host's state. A failing row is reported
// by its name with what differed.
#include "ApiRows.h"
#include "EnvRoot.h"
#include "ScriptEnvFixture.h"

#include <map>

extern "C" {
#include <lua.h>
}

namespace {

const char* const kRowFiles[] = { "core", "shell", "utilities", "http", "channel" };

std::string RowFile(const std::string& part)
{
    return QO_LUA_EXPORT_TEST_DIR "/api/" + part + ".lua";
}

class ApiTableTest : public ScriptEnvFixture {
protected:
    void RunFile(const std::string& part)
    {
        lua_State* L = State();
        const int top = lua_gettop(L);
        const ApiRowFile file = RunApiRows(L, RowFile(part));
        ASSERT_EQ("", file.error);
        for (const ApiRowOutcome& row : file.rows)
            EXPECT_EQ("", row.failure) << part << ".lua row \"" << row.name << "\"";
        EXPECT_EQ(top, lua_gettop(State()));
    }
};

// res/db/System.csv reached the boot as a compiled table: the frame rates are
// its record's (maximum render rate 25, process rate 20), not the defaults.
TEST_F(ApiTableTest, TheBootReadsTheCompiledTables)
{
    EXPECT_EQ(40, CEnvRoot::GetSingleton()->GetFrameInterval());
    EXPECT_EQ(20, CEnvRoot::GetSingleton()->GetProcessFrameRate());
}

TEST_F(ApiTableTest, CoreRows)
{
    RunFile("core");
}

TEST_F(ApiTableTest, ShellRows)
{
    RunFile("shell");
}

TEST_F(ApiTableTest, UtilitiesRows)
{
    RunFile("utilities");
}

TEST_F(ApiTableTest, HttpRows)
{
    RunFile("http");
}

TEST_F(ApiTableTest, ChannelRows)
{
    RunFile("channel");
}

// A name stands for one row across the files, so a failure names it.
TEST_F(ApiTableTest, RowNamesAreUnique)
{
    std::map<std::string, std::string> seen;
    for (const char* part : kRowFiles) {
        const ApiRowFile file = ApiRowNames(State(), RowFile(part));
        EXPECT_EQ("", file.error);
        for (const ApiRowOutcome& row : file.rows) {
            const auto [it, fresh] = seen.emplace(row.name, part);
            EXPECT_TRUE(fresh) << "\"" << row.name << "\" in " << part << ".lua, also in " << it->second
                               << ".lua";
        }
    }
}

} // namespace
