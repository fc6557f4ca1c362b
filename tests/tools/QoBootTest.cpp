// qoboot, the launcher without a Java VM, run on the demo resources the way
// the sanitizer builds run whole flows.

#include "ProgramRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

ProgramRun RunQoBoot(const std::vector<std::string>& args)
{
    return RunTool(QOBOOT_PATH, args);
}

TEST(QoBoot, BootsTheDemoAndItsScriptsRunUntilTeardown)
{
    TempDir doc;
    const ProgramRun run = RunQoBoot(
        { "--res", QO_DEMO_RES, "--doc", doc.Path(), "--frames", "60", "--device-id", "smoke-device" });
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // In order: the scripts start on the first frame, put a frame of the
    // packaged atlas (named in SpriteMap) on the scene, save their settings,
    // ask for a login that no platform SDK hears here (no Java VM), read a
    // table record and a packaged file; the frames run, the teardown reaches
    // the scripts, and the log file was written.
    const std::vector<std::string> lines = {
        "HostAdapter: OnSysStartup()\nHostAdapter: sprite demo_red 0,0,24,16\n"
        "HostAdapter: settings saved (player true, device true): "
        "GV_MUSICVAL \"80\" now, \"40\" from the next start\n"
        "HostAdapter: login requested for \"demo-account\": false\n"
        "HostAdapter: SpriteMap record \"demo_green\": plist \"ui/demo_atlas.plist\" (4 records)\n"
        "HostAdapter: file ini/strres.ini: \"1001=Qo runtime smoke boot\\n\"\n",
        "HostAdapter: OnDeviceToken(1, \"smoke-device\")\n",
        "HostAdapter: OnProcess(1)\n",
        "boot: ok\nhost frames: 60\nprocess steps: 60\n",
        "HostAdapter: OnSysShutdown()\n",
        "log file: " + doc.Path(),
    };
    size_t from = 0;
    for (const std::string& line : lines) {
        const size_t at = run.out.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << line << "in:\n" << run.out;
        from = at + line.size();
    }
    EXPECT_EQ(run.out.find("(not written)"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("OnLogin"), std::string::npos) << run.out;
    // The settings are on disk: the player's as set, the device's delayed
    // value in place of the current one.
    EXPECT_NE(ReadFileText(doc / "var/demo-player.xml").find("UV_GUIDE=\"step-3\""), std::string::npos);
    EXPECT_NE(ReadFileText(doc / "var/Variable.xml").find("GV_MUSICVAL=\"40\""), std::string::npos);
    // A boot that misses its scripts or tables still says "boot: ok"; the
    // failed checks show on the platform log.
    EXPECT_EQ(run.err.find("ASSERT"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("not found"), std::string::npos) << run.err;
}

TEST(QoBoot, BadCommandLinesAreUsageErrors)
{
    const struct {
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        { {}, "qoboot: --res and --doc are required" },
        { { "--res", "r" }, "qoboot: --res and --doc are required" },
        { { "--res", "r", "--doc", "d", "--frames" }, "qoboot: missing value for --frames" },
        { { "--res", "r", "--doc", "d", "--frames", "-1" }, "qoboot: bad value for --frames: -1" },
        { { "--res", "r", "--doc", "d", "--clock", "fast" }, "qoboot: bad value for --clock: fast" },
        { { "--res", "r", "--doc", "d", "--width", "12x" }, "qoboot: bad value for --width: 12x" },
        { { "--res", "r", "--doc", "d", "--fast", "1" }, "qoboot: unknown option --fast" },
        { { "--res", "r", "--doc", "d", "--fast" }, "qoboot: unknown option --fast" },
        { { "--res", "r", "--doc", "d", "extra" }, "qoboot: unknown argument extra" },
        // A bad value before --help wins; the boot never starts.
        { { "--frames", "x", "--help" }, "qoboot: bad value for --frames: x" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ProgramRun run = RunQoBoot(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(std::string(c.line) + "\n\nusage: qoboot --res DIR --doc DIR", 0), 0u)
            << run.err;
    }
}

TEST(QoBoot, HelpGoesToStdout)
{
    for (const std::vector<std::string>& args :
        std::vector<std::vector<std::string>> { { "--help" }, { "--res", "r", "-h", "--bogus" } }) {
        const ProgramRun run = RunQoBoot(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.rfind("usage: qoboot --res DIR --doc DIR", 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

} // namespace
