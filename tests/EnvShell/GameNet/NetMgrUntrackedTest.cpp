// Without the memory tracker neither service can be made: Init fails with its
// check line, and the boot's row would report "SINGLETON(CNetMgr).Init()".
#include "GameNet/NetMgr.h"
#include "IQoHttp.h"
#include "IQoMemery.h"
#include "IQoNetwork.h"
#include "LogCapture.h"
#include "LogLines.h"

#include <gtest/gtest.h>

namespace {

TEST(NetMgrUntracked, InitFailsWithItsCheckLine)
{
    ASSERT_EQ(nullptr, IQoMemery::GetInstance());
    LogCapture log;
    {
        CNetMgr channel;
        EXPECT_FALSE(channel.Init());
        EXPECT_EQ(nullptr, IQoNetwork::GetInstance());
        EXPECT_EQ(nullptr, IQoHttp::GetInstance());
        EXPECT_FALSE(channel.SendMsg("abc"));
    }
    EXPECT_EQ(1u,
        CountLinesLike(
            log, CheckLine("IQoNetwork::GetInstance().Init(this, this)", "EnvShell/GameNet/NetMgr")));
}

} // namespace
