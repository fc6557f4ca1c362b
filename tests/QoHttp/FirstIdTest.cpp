// The id counter starts at 0 and is incremented first: the first request of a
// process gets 1.
#include "IQoHttp.h"

#include <gtest/gtest.h>

TEST(HttpFirstId, FirstRequestOfTheProcessGetsOne)
{
    IQoHttp::Request first;
    IQoHttp::Request second;
    EXPECT_EQ(1u, first.uReqId);
    EXPECT_EQ(2u, second.uReqId);
}
