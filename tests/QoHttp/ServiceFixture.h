#pragma once
// The process-wide HTTP service for one test: created before it, released
// after it (joining every transaction), with the default time limits put back.
// Peers are started inside the test, before its first request starts a thread.

#include "IQoHttp.h"
#include "IQoMemery.h"
#include "QoHttp.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

struct RequestDeleter {
    void operator()(IQoHttp::Request* request) const { QoDelete(request); }
};
// A popped request: the caller owns it and frees it through the tracker.
using RequestPtr = std::unique_ptr<IQoHttp::Request, RequestDeleter>;

class HttpServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(IQoHttp::CreateInstance());
        m_service = IQoHttp::GetInstance();
    }
    void TearDown() override
    {
        IQoHttp::ReleaseInstance();
        CQoHttp::SetTimeouts(10000, 10000, 40000);
    }

    // The next finished request, polled as the game thread polls.
    RequestPtr Next()
    {
        IQoHttp::Request* request;
        while (!(request = m_service->PopResponse()))
            std::this_thread::yield();
        return RequestPtr(request);
    }

    // The one request in flight, sent as a copy, once it finished.
    RequestPtr Fetch(IQoHttp::Request& request)
    {
        EXPECT_TRUE(m_service->SendRequest(request));
        RequestPtr done = Next();
        EXPECT_EQ(request.uReqId, done->uReqId);
        return done;
    }

    static IQoHttp::Request Get(const std::string& host, int port, const std::string& action)
    {
        IQoHttp::Request request;
        request.strMethod = "GET";
        request.strHost = host.c_str();
        request.usPort = static_cast<uint16_t>(port);
        request.strAction = action.c_str();
        return request;
    }

    static std::string Body(const IQoHttp::Request& request)
    {
        return std::string(request.objResponse.Buffer.begin(), request.objResponse.Buffer.end());
    }

    IQoHttp* m_service = nullptr;
};
