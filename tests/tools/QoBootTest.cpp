// qoboot, the launcher without a Java VM, run on the demo resources the way
// the sanitizer builds run whole flows.

#include "NginxServer.h"
#include "ProgramRun.h"
#include "TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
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

// The demo's patch as the patch server serves it: ini/notice.txt and its
// md5sum line ini/notice.txt.md5, copied to a loopback nginx's folder, and
// qoboot runs on the real clock with the server's URL in QO_DEMO_PATCH_URL.
class QoBootPatch : public ::testing::Test {
protected:
    // At this rate the patch (a few hundred KiB) arrives in nginx's bursts
    // over about a second, so its progress shows at several process steps.
    static constexpr long kRate = 262144;

    void SetUp() override
    {
        ASSERT_TRUE(m_server.Ok()) << m_server.Failure();
        m_file = ReadFileText(QO_DEMO_PATCH "/ini/notice.txt");
        m_demoDigestLine = ReadFileText(QO_DEMO_PATCH "/ini/notice.txt.md5");
        ASSERT_FALSE(m_file.empty());
        ASSERT_NE(m_demoDigestLine.find(' '), std::string::npos) << m_demoDigestLine;
        ASSERT_EQ(mkdir((m_server.Root() + "ini").c_str(), 0700), 0);
        ASSERT_TRUE(WriteFileText(m_server.Root() + "ini/notice.txt", m_file));
    }

    // The digest published with the demo's patch, the file's own.
    std::string DemoDigest() const { return m_demoDigestLine.substr(0, m_demoDigestLine.find(' ')); }

    void ServeDigestLine(const std::string& line)
    {
        m_servedDigestLine = line;
        ASSERT_TRUE(WriteFileText(m_server.Root() + "ini/notice.txt.md5", line));
    }

    // qoboot's output; the variable is set only while it runs, so the other
    // boots download nothing.
    ProgramRun RunDemo()
    {
        EXPECT_EQ(setenv("QO_DEMO_PATCH_URL", m_server.BaseUrl().c_str(), 1), 0);
        // Two seconds of frames; the download and its digest take about the
        // first one.
        const ProgramRun run = RunTool(QOBOOT_PATH,
            { "--res", QO_DEMO_RES, "--doc", m_doc.Path(), "--frames", "120", "--clock", "real" });
        unsetenv("QO_DEMO_PATCH_URL");
        return run;
    }

    std::string PatchFolder() const { return m_doc / "Patch/"; }

    static bool Exists(const std::string& path)
    {
        struct stat info = {};
        return stat(path.c_str(), &info) == 0;
    }

    // Neither temporary name stays in the patch folder, where the game would
    // read it.
    void ExpectNoPartFiles() const
    {
        EXPECT_FALSE(Exists(PatchFolder() + "ini/notice.txt.part"));
        EXPECT_FALSE(Exists(PatchFolder() + "ini/notice.txt.md5.part"));
    }

    // Both GETs answered whole, without a Range.
    void ExpectTwoWholeGets() const
    {
        const std::string expected = "127.0.0.1 \"GET /ini/notice.txt HTTP/1.1\" 200 "
            + std::to_string(m_file.size()) + " \"-\"\n127.0.0.1 \"GET /ini/notice.txt.md5 HTTP/1.1\" 200 "
            + std::to_string(m_servedDigestLine.size()) + " \"-\"\n";
        EXPECT_EQ(m_server.AccessLog(), expected);
    }

    NginxServer m_server { kRate };
    TempDir m_doc;
    std::string m_file;
    std::string m_demoDigestLine;
    std::string m_servedDigestLine;
};

struct ProgressLine {
    long received = 0;
    long total = 0;
    int step = 0;
};

// The "HostAdapter: patch ini/notice.txt N of TOTAL bytes (step S)" lines, in
// order.
std::vector<ProgressLine> ProgressLines(const std::string& out)
{
    std::vector<ProgressLine> lines;
    static const std::string kPrefix = "HostAdapter: patch ini/notice.txt ";
    for (size_t at = out.find(kPrefix); at != std::string::npos; at = out.find(kPrefix, at + 1)) {
        const std::string line = out.substr(at, out.find('\n', at) - at);
        ProgressLine progress;
        char end = 0;
        if (std::sscanf(line.c_str() + kPrefix.size(), "%ld of %ld bytes (step %d%c", &progress.received,
                &progress.total, &progress.step, &end)
                == 4
            && end == ')')
            lines.push_back(progress);
    }
    return lines;
}

TEST_F(QoBootPatch, ThePatchArrivesOverSeveralStepsAndIsRenamedIntoPlace)
{
    ServeDigestLine(m_demoDigestLine);
    const ProgramRun run = RunDemo();
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    const std::vector<ProgressLine> progress = ProgressLines(run.out);
    ASSERT_GE(progress.size(), 3u) << run.out;
    const long size = static_cast<long>(m_file.size());
    for (size_t i = 0; i < progress.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(progress[i].total, size);
        EXPECT_GT(progress[i].received, 0);
        if (i > 0) {
            EXPECT_GT(progress[i].received, progress[i - 1].received);
            EXPECT_GT(progress[i].step, progress[i - 1].step);
        }
    }
    EXPECT_EQ(progress.back().received, size) << run.out;

    const std::string firstLine = m_file.substr(0, m_file.find('\n'));
    const std::vector<std::string> lines = {
        "HostAdapter: patch ini/notice.txt requested from " + m_server.BaseUrl() + "ini/notice.txt\n",
        "HostAdapter: patch ini/notice.txt " + std::to_string(size) + " of " + std::to_string(size)
            + " bytes",
        "HostAdapter: patch ini/notice.txt md5 " + DemoDigest()
            + " matches the served digest, renamed into place: true\n",
        "HostAdapter: patch ini/notice.txt now read from the patch folder: " + std::to_string(size)
            + " bytes, first line \"" + firstLine + "\"\n",
        "boot: ok\n",
    };
    size_t from = 0;
    for (const std::string& line : lines) {
        const size_t at = run.out.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << line << "\nin:\n" << run.out;
        from = at + line.size();
    }
    EXPECT_EQ(run.out.find("not received"), std::string::npos) << run.out;

    EXPECT_EQ(ReadFileText(PatchFolder() + "ini/notice.txt"), m_file);
    ExpectNoPartFiles();
    ExpectTwoWholeGets();
}

TEST_F(QoBootPatch, AFileThatDoesNotMatchItsDigestIsDiscarded)
{
    const std::string wrong(32, '0');
    ServeDigestLine(wrong + "  notice.txt\n");
    const ProgramRun run = RunDemo();
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    // The whole file arrived and has its own digest, not the served one.
    const std::string discarded = "HostAdapter: patch ini/notice.txt md5 " + DemoDigest()
        + " does not match the served " + wrong + ": discarded\n";
    EXPECT_NE(run.out.find(discarded), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("renamed into place"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("now read from the patch folder"), std::string::npos) << run.out;

    EXPECT_FALSE(Exists(PatchFolder() + "ini/notice.txt"));
    ExpectNoPartFiles();
    ExpectTwoWholeGets();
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
