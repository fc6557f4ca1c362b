#include "EnvRelay.h"

#include "EnvRoot.h"
#include "GameSystem/VariableSystem.h"
#include "IQoMemery.h"
#include "LogCapture.h"
#include "LogLines.h"
#include "QoUtil.h"
#include "ShellFixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const kRootMissing = "*IF_NOT(NULL != &IEnvAdapter::GetInstance())* in Classes/EnvRelay, <N>";

class EnvRelayTest : public ShellTest { };

TEST_F(EnvRelayTest, CallsWithoutARootWriteTheCheckLineAndDoNothing)
{
    CEnvRelay* relay = CEnvRelay::GetInstance();
    ASSERT_NE(nullptr, relay);
    EXPECT_EQ(relay, CEnvRelay::GetInstance());
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        { "Process", [relay] { relay->Process(); } },
        { "Render", [relay] { relay->Render(); } },
        { "Resize", [relay] { relay->Resize(480, 800); } },
        { "GetFrameInterval", [relay] { EXPECT_EQ(0, relay->GetFrameInterval()); } },
        { "OnApplicationEnterBackground", [relay] { relay->OnApplicationEnterBackground(); } },
        { "OnApplicationEnterForeground", [relay] { relay->OnApplicationEnterForeground(); } },
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.first);
        LogCapture log;
        call.second();
        EXPECT_EQ(1u, CountLinesLike(log, kRootMissing));
        EXPECT_EQ(1u, log.Lines().size());
    }
    LogCapture log;
    EXPECT_EQ(60, relay->GetProcessFrameRate());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(EnvRelayTest, InitEngineCreatesTrackerAndRootAndForwardsToIt)
{
    IEnvAdapter::EnvInfo info;
    info.strDocPath = Doc();
    info.nVersion = 3;
    ASSERT_TRUE(CEnvRelay::GetInstance()->InitEngine(info));
    EXPECT_NE(nullptr, IQoMemery::GetInstance());
    ASSERT_NE(nullptr, IEnvAdapter::GetInstance());
    EXPECT_EQ(CEnvRoot::GetSingleton(), IEnvAdapter::GetInstance());

    CEnvRoot::GetSingleton()->ApplySystemFrameRates(25, 25);
    EXPECT_EQ(40, CEnvRelay::GetInstance()->GetFrameInterval());
    CEnvRoot::GetSingleton()->SetReloadAll();
    CEnvRelay::GetInstance()->Process();
    EXPECT_FALSE(CEnvRoot::GetSingleton()->IsReloading());
}

// Teardown: managers, then the root, then the leak report, then the tracker.
// Blocks tracked after the boot show up in the report unless released before it.
TEST_F(EnvRelayTest, DestroyEngineReportsLeaksAfterTheRootIsGone)
{
    IEnvAdapter::EnvInfo info;
    info.strDocPath = Doc();
    info.nVersion = 3;
    ASSERT_TRUE(CEnvRelay::GetInstance()->InitEngine(info));
    IQoMemery::GetInstance()->EnableDumpMemeryLeak(true);
    // A reload makes the managers anew while the tracker records them.
    CEnvRoot::GetSingleton()->SetReloadAll();
    CEnvRelay::GetInstance()->Process();
    void* leaked = IQoMemery::GetInstance()->AllocBytes(24, "test/leak", 42);
    ASSERT_NE(nullptr, leaked);

    LogCapture log;
    CEnvRelay::GetInstance()->DestroyEngine();
    // The report's lines (the scripts' missing "OnSysShutdown" is logged too).
    std::vector<std::string> lines;
    for (const std::string& line : log.Lines()) {
        if (line.find("Memery") != std::string::npos)
            lines.push_back(line);
    }
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("-----------------Begin Module[EnvAndroid] Memery Check----------------", lines[0]);
    EXPECT_NE(std::string::npos, lines[1].find(", 24 bytes at line:42 in file test/leak."));
    EXPECT_EQ("-----------------End Module[EnvAndroid] Memery Check----------------", lines[2]);
    EXPECT_EQ(nullptr, IEnvAdapter::GetInstance());
    EXPECT_FALSE(CVariableSystem::HasSingleton());
    EXPECT_FALSE(CQoUtil::HasSingleton());
    EXPECT_EQ("<Con GV_Version=\"3\"\n\t\tGV_Res_Version=\"0\"/>\n\n", ReadFileText(Doc("var/Variable.xml")));

    LogCapture after;
    EXPECT_EQ(nullptr, IQoMemery::GetInstance());
    EXPECT_EQ(1u, CountLinesLike(after, "*ASSERT(s_lpQoMemery) in <N> line of QoBase/src/QoMemery*"));
}

} // namespace
