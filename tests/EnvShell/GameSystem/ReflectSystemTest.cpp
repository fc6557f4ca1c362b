// The reflect system: handler registration and copies, and its hook on the
// utility singleton's memory event.
#include "GameSystem/ReflectSystem.h"

#include "QoUtil.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct Seen {
    int32_t nType;
    int32_t nParam1;
    StringT strParam;
};
std::vector<Seen> g_seen;
int32_t g_answer = 1;

int32_t Record(QoEvtArgs& rArgs)
{
    const auto* real = dynamic_cast<QoReflectEvtArgs*>(&rArgs);
    g_seen.push_back({ rArgs.GetEvtType(), real ? real->nParam1 : -1, real ? real->strParam : StringT("?") });
    return g_answer;
}

int g_utilCalls = 0;
int32_t CountUtilCall(QoEvtArgs&)
{
    ++g_utilCalls;
    return 1;
}

class ReflectSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen.clear();
        g_answer = 1;
        g_utilCalls = 0;
        ASSERT_TRUE(CQoUtil::CreateSingleton());
        ASSERT_TRUE(CReflectSystem::CreateSingleton());
        m_reflect = CReflectSystem::GetSingleton();
    }
    void TearDown() override
    {
        CReflectSystem::ReleaseSingleton();
        CQoUtil::ReleaseSingleton();
    }

    CReflectSystem* m_reflect = nullptr;
};

TEST_F(ReflectSystemTest, FiresTheHandlerRegisteredForTheId)
{
    QoReflectEvtArgs login(REFLECT_EVENT_LOGIN, 0, 0, "abc");
    EXPECT_EQ(0, m_reflect->FireEvent(login));
    ASSERT_EQ(1, m_reflect->RegisterEvent(REFLECT_EVENT_LOGIN, QoEvtGlobalFuncObj(&Record)));
    g_answer = 7;
    EXPECT_EQ(7, m_reflect->FireEvent(login));
    QoReflectEvtArgs other(REFLECT_EVENT_PAY);
    EXPECT_EQ(0, m_reflect->FireEvent(other));
    ASSERT_EQ(1u, g_seen.size());
    EXPECT_EQ(REFLECT_EVENT_LOGIN, g_seen[0].nType);
    EXPECT_EQ("abc", g_seen[0].strParam);
}

TEST_F(ReflectSystemTest, CloneAndSetCopyEveryHandler)
{
    CQoEvtSet target;
    EXPECT_EQ(0, m_reflect->CloneEvent(target));
    m_reflect->RegisterEvent(REFLECT_EVENT_LOGIN, QoEvtGlobalFuncObj(&Record));
    m_reflect->RegisterEvent(REFLECT_EVENT_FB_SHARE, QoEvtGlobalFuncObj(&Record));
    EXPECT_EQ(1, m_reflect->CloneEvent(target));
    EXPECT_EQ(2u, target.Size());

    // A reload: the copies go back into a fresh reflect system.
    CReflectSystem::ReleaseSingleton();
    ASSERT_TRUE(CReflectSystem::CreateSingleton());
    EXPECT_EQ(1, CReflectSystem::GetSingleton()->SetEvent(target));
    QoReflectEvtArgs share(REFLECT_EVENT_FB_SHARE, 3, 0, "fb");
    EXPECT_EQ(1, CReflectSystem::GetSingleton()->FireEvent(share));
    ASSERT_EQ(1u, g_seen.size());
    EXPECT_EQ(3, g_seen[0].nParam1);
}

TEST_F(ReflectSystemTest, TheMemoryQueryFiresReflectEvent10WithEmptyText)
{
    m_reflect->RegisterEvent(REFLECT_EVENT_UPDATE_MEMORY, QoEvtGlobalFuncObj(&Record));
    CQoUtil::GetSingleton()->GetCurrentMem();
    ASSERT_EQ(1u, g_seen.size());
    EXPECT_EQ(REFLECT_EVENT_UPDATE_MEMORY, g_seen[0].nType);
    EXPECT_EQ("", g_seen[0].strParam);
    g_answer = 0;
    QoEvtArgs plain;
    EXPECT_EQ(0, m_reflect->OnUpdateMemory(plain));
}

// The utility singleton outlives the reflect system in the teardown order.
TEST_F(ReflectSystemTest, TheMemoryQueryAfterTheReflectSystemIsGoneReachesNothing)
{
    m_reflect->RegisterEvent(REFLECT_EVENT_UPDATE_MEMORY, QoEvtGlobalFuncObj(&Record));
    CReflectSystem::ReleaseSingleton();
    CQoUtil::GetSingleton()->GetCurrentMem();
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(ReflectSystemTest, AMemoryHandlerRegisteredSinceStaysWhenTheReflectSystemGoes)
{
    ASSERT_EQ(1, CQoUtil::GetSingleton()->RegisterEvent(0, QoEvtGlobalFuncObj(&CountUtilCall)));
    CReflectSystem::ReleaseSingleton();
    CQoUtil::GetSingleton()->GetCurrentMem();
    EXPECT_EQ(1, g_utilCalls);
}

TEST_F(ReflectSystemTest, TheUtilitySingletonMayGoFirst)
{
    CQoUtil::ReleaseSingleton();
    CReflectSystem::ReleaseSingleton();
    ASSERT_TRUE(CQoUtil::CreateSingleton());
    CQoUtil::GetSingleton()->GetCurrentMem();
    EXPECT_TRUE(g_seen.empty());
}

} // namespace
