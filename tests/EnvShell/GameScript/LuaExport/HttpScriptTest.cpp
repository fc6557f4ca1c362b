// Scripts on the HTTP service the boot made, against real loopback peers: a
// request the script builds reaches the peer byte for byte, a download the
// script starts is polled through GetDownloadInfo until the file is whole,
// and without a service a script still sets up downloads. The tests take no
// process step, whose channel would hand the finished requests to the
// scripts: they pop them as the channel does. Peers start inside each test,
// before its first request starts a thread.
#include "HttpPeer.h"
#include "IQoHttp.h"
#include "IQoMemery.h"
#include "LeakScope.h"
#include "NginxServer.h"
#include "ScriptEnvFixture.h"
#include "TempDir.h"
#include "TestResolver.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <tolua++.h>
#include <vector>

extern "C" {
#include <lua.h>
}

namespace {

struct RequestDeleter {
    void operator()(IQoHttp::Request* request) const { QoDelete(request); }
};
using RequestPtr = std::unique_ptr<IQoHttp::Request, RequestDeleter>;

// Where the readers made without a service are allocated, and the script's
// objects.
const char kRecords[] = "QoHttp/inc/IQoHttp";
const char kBinding[] = "EnvShell/GameScript/LuaExport";

class HttpScriptTest : public ScriptEnvFixture {
protected:
    // The next finished request, popped as the game channel pops it once a
    // step.
    static RequestPtr NextResponse()
    {
        IQoHttp::Request* request;
        while (!(request = IQoHttp::GetInstance()->PopResponse()))
            std::this_thread::yield();
        return RequestPtr(request);
    }

    // Calls the script function `name` without arguments and answers its
    // result as a number; a Lua error fails the test.
    double Call(const char* name)
    {
        lua_State* L = State();
        lua_getglobal(L, name);
        if (lua_pcall(L, 0, 1, 0) != 0) {
            ADD_FAILURE() << name << ": " << lua_tostring(L, -1);
            lua_pop(L, 1);
            return -1;
        }
        const double result = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return result;
    }

    // The native request behind the script global `name`.
    IQoHttp::Request* ScriptRequest(const char* name)
    {
        lua_State* L = State();
        lua_getglobal(L, name);
        void* request = tolua_tousertype(L, -1, nullptr);
        lua_pop(L, 1);
        return static_cast<IQoHttp::Request*>(request);
    }
};

// The service sends a copy: the script's own request may be collected at
// once, and the bytes the peer reads are the script's, headers in name order
// (the first value of a name kept) and the body exactly as given (no format
// is applied to it).
TEST_F(HttpScriptTest, AScriptRequestReachesThePeerByteForByte)
{
    TempDir answers;
    ASSERT_TRUE(WriteFileText(answers / "ok.http", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"));
    HttpPeer peer("raw", { answers / "ok.http" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();

    const std::string body = "user=ann&note=100%s \xe4\xb8\xad";
    // The headers and the body come from another request, copied by
    // assigning the opaque fields.
    const std::string script = "local template = IQoHttp.Request()\n"
                               "template:AddHeader('X-Game', 'qo')\n"
                               "template:AddBuffer('"
        + body
        + "')\n"
          "local req = IQoHttp.Request()\n"
          "req.strHost = 'api.qo.test'\n"
          "req.usPort = "
        + std::to_string(peer.Port())
        + "\n"
          "req.strAction = '/login?v=2'\n"
          "req.Header, req.Buffer = template.Header, template.Buffer\n"
          "template = nil\n"
          "collectgarbage('collect')\n"
          "req:AddHeader('Content-Type', 'application/x-www-form-urlencoded')\n"
          "req:AddHeader('X-Game', 'not this one')\n"
          "sentId = req.uReqId\n"
          "assert(IQoHttp:GetInstance():SendRequest(req))\n"
          "req = nil\n"
          "collectgarbage('collect')";
    const int lookups = ResolverLookups("api.qo.test");
    ASSERT_EQ("", Run(script));

    RequestPtr done = NextResponse();
    lua_State* L = State();
    lua_getglobal(L, "sentId");
    EXPECT_EQ(static_cast<uint32_t>(lua_tonumber(L, -1)), done->uReqId);
    lua_pop(L, 1);
    EXPECT_EQ(IQoHttp::ERR_SUCC, done->nErrorCode);
    EXPECT_EQ(200, done->objResponse.nStatusCode);
    EXPECT_EQ("hello", std::string(done->objResponse.Buffer.begin(), done->objResponse.Buffer.end()));
    const std::vector<std::string> seen = peer.Requests();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("POST /login?v=2 HTTP/1.1\r\n"
              "Host: api.qo.test\r\n"
              "Content-Length: "
            + std::to_string(body.size())
            + "\r\n"
              "Content-Type: application/x-www-form-urlencoded\r\n"
              "X-Game: qo\r\n"
              "\r\n"
            + body,
        seen[0]);
    // The name went to the test's resolver, once.
    EXPECT_EQ(lookups + 1, ResolverLookups("api.qo.test"));
}

// A script downloads a file nginx serves (slowly enough to span many polls)
// and polls GetDownloadInfo once a step until the whole file is there; the
// progress it sees never goes back, and the file holds what was served.
TEST_F(HttpScriptTest, AScriptPollsADownloadUntilTheFileIsWhole)
{
    const size_t kSize = 512 * 1024;
    NginxServer nginx(2 * 1024 * 1024);
    ASSERT_TRUE(nginx.Ok()) << nginx.Failure();
    const std::string served = HttpPeer::Pattern(0, kSize);
    ASSERT_TRUE(WriteFileText(nginx.Root() + "patch.bin", served));

    ASSERT_EQ("",
        Run("seen = {}\n"
            "dl = IQoHttp.Request()\n"
            "dl.strMethod = 'GET'\n"
            "dl.strHost = '127.0.0.1'\n"
            "dl.usPort = "
            + std::to_string(nginx.Port())
            + "\n"
              "dl.strAction = '/patch.bin'\n"
              "dl:SetDownloadFile(TEST_PATCH .. 'patch.bin.part')\n"
              "assert(IQoHttp:GetInstance():SendRequest(dl))\n"
              // 1 once the file is complete, 0 before; a step that
              // finds the progress going back answers -1.
              "function PollDownload()\n"
              "  local info = IQoHttp:GetInstance():GetDownloadInfo(dl.uReqId)\n"
              "  if info == nil then return 0 end\n"
              "  local received = info.nRecvSize\n"
              "  if #seen > 0 and received < seen[#seen] then return -1 end\n"
              "  if #seen == 0 or received ~= seen[#seen] then seen[#seen + 1] = received end\n"
              "  if info.nTotalSize == "
            + std::to_string(kSize)
            + " and received == info.nTotalSize then\n"
              "    return 1\n"
              "  end\n"
              "  return 0\n"
              "end\n"
              "function DistinctProgress() return #seen end"));

    // A guard against a hang, not a measure: the rate limit makes the
    // download last a quarter of a second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    double step = 0;
    while ((step = Call("PollDownload")) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(1, step);
    EXPECT_LT(1, Call("DistinctProgress"));

    RequestPtr done = NextResponse();
    EXPECT_EQ(IQoHttp::ERR_SUCC, done->nErrorCode);
    EXPECT_EQ(200, done->objResponse.nStatusCode);
    EXPECT_TRUE(done->objResponse.Buffer.empty());
    EXPECT_TRUE(served == ReadFileText(Patch() + "patch.bin.part"));
    // The record the script polled belongs to the service and outlives the
    // request.
    EXPECT_EQ("",
        Run("local info = IQoHttp:GetInstance():GetDownloadInfo(dl.uReqId)\n"
            "assert(info.nRecvSize == "
            + std::to_string(kSize)
            + ")\n"
              "assert(tolua.type(info) == 'IQoHttp::DownloadInfo')"));
}

// With the service released by a script, a request still becomes a download
// (its reader is made directly), a native copy of it gets a reader of its own
// for the same file, and every reader is freed with its request. A script
// may create the service again.
TEST_F(HttpScriptTest, WithoutAServiceRequestsStillGetReadersOfTheirOwn)
{
    LeakScope leaks;
    ASSERT_EQ("",
        Run("IQoHttp:ReleaseInstance()\n"
            "assert(IQoHttp:GetInstance() == nil)\n"
            "req = IQoHttp.Request()\n"
            "req:SetDownloadFile(TEST_DOC .. 'offline.bin')\n"
            "assert(req.bDownloadFile)\n"
            "assert(tolua.type(req.pBufferReader) == 'IHttpBufferReader')"));
    IQoHttp::Request* original = ScriptRequest("req");
    ASSERT_NE(nullptr, original);
    ASSERT_NE(nullptr, original->pBufferReader);
    EXPECT_EQ(1u, leaks.LiveFrom(kRecords));
    {
        const IQoHttp::Request copy(*original);
        EXPECT_EQ(original->uReqId, copy.uReqId);
        ASSERT_NE(nullptr, copy.pBufferReader);
        EXPECT_NE(original->pBufferReader, copy.pBufferReader);
        EXPECT_EQ(Doc() + "offline.bin", copy.pBufferReader->GetFileName());
        EXPECT_EQ(2u, leaks.LiveFrom(kRecords));
    }
    EXPECT_EQ(1u, leaks.LiveFrom(kRecords));
    ASSERT_EQ("", Run("req = nil collectgarbage('collect')"));
    EXPECT_EQ(0u, leaks.LiveFrom(kRecords));

    ASSERT_EQ("",
        Run("assert(IQoHttp:CreateInstance())\n"
            "assert(tolua.type(IQoHttp:GetInstance()) == 'IQoHttp')"));
    EXPECT_NE(nullptr, IQoHttp::GetInstance());
}

// The detached form: a script that takes a reader from its request deletes
// it once, and the request then frees nothing more. A reader left attached
// goes with its request.
TEST_F(HttpScriptTest, ADetachedReaderIsDeletedOnceByTheScript)
{
    LeakScope leaks;
    ASSERT_EQ("",
        Run("local req = IQoHttp.Request()\n"
            "req:SetDownloadFile(TEST_DOC .. 'detached.bin')\n"
            "local reader = req.pBufferReader\n"
            "req.pBufferReader = nil\n"
            "reader:delete()\n"
            "local kept = IQoHttp.Request()\n"
            "kept:SetDownloadFile(TEST_DOC .. 'attached.bin')\n"
            "req, kept = nil, nil\n"
            "collectgarbage('collect')"));
    EXPECT_EQ(0u, leaks.LiveUnder("QoHttp/"));
    EXPECT_EQ(0u, leaks.LiveFrom(kBinding));
}

} // namespace
