// The HTTP service on loopback against plain baselines doing the same work:
// a download from nginx into a file against curl writing the same file (curl's
// time includes starting its process), and a chunked response in 4 KiB
// chunks kept in memory against the same bytes framed by Content-Length.
// Sizes: QO_BENCH_HTTP_MB MiB for the download (16 by default), twice that
// for the in-memory response, at most 255 MiB (the service's in-memory
// limit is 256 MiB).
#include "BenchMain.h"
#include "IQoHttp.h"
#include "IQoMemery.h"
#include "NginxServer.h"
#include "ProgramRun.h"
#include "TempDir.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr char kCurl[] = "/usr/bin/curl";
constexpr size_t kChunk = 4096;
// Below the service's 256 MiB limit for a body kept in memory, which counts
// the bytes still to be decoded, chunk-size lines included.
constexpr size_t kBodyLimit = size_t(255) << 20;

size_t g_downloadBytes = 0;
size_t g_memoryBytes = 0;
std::unique_ptr<NginxServer> g_nginx;
std::unique_ptr<TempDir> g_dir;
std::string g_body;

// Bytes that differ from one offset to the next, so a misplaced piece shows.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t state = 2463534242u;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    return bytes;
}

// Serves one prepared answer per connection, chosen by the request target,
// then closes. A thread with a plain socket, so the peer costs next to
// nothing beside what is measured.
class BodyServer {
public:
    bool Start()
    {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&address), size) != 0
            || listen(m_listen, 16) != 0
            || getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return false;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
        return true;
    }

    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            close(m_listen);
        m_listen = -1;
    }

    uint16_t Port() const { return m_port; }
    std::string chunked;
    std::string framed;

private:
    void Serve()
    {
        while (!m_stop) {
            pollfd fd { m_listen, POLLIN, 0 };
            if (poll(&fd, 1, 100) <= 0)
                continue;
            const int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            std::string request;
            char buffer[1024];
            ssize_t got = 0;
            while (request.find("\r\n\r\n") == std::string::npos
                && (got = recv(client, buffer, sizeof(buffer), 0)) > 0)
                request.append(buffer, static_cast<size_t>(got));
            const std::string& answer = request.compare(0, 13, "GET /chunked ") == 0 ? chunked : framed;
            size_t sent = 0;
            ssize_t wrote = 0;
            while (sent < answer.size()
                && (wrote = send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL)) > 0)
                sent += static_cast<size_t>(wrote);
            close(client);
        }
    }

    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

BodyServer g_server;

std::string DownloadPath()
{
    return *g_dir / "download.bin";
}

long long FileLength(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// Sends a copy of `request` and polls for it every millisecond (a game polls
// once a frame; here the service's own time is what counts). Owned by the
// caller; null when the service refused it.
IQoHttp::Request* Send(IQoHttp::Request& request)
{
    IQoHttp* http = IQoHttp::GetInstance();
    if (!http || !http->SendRequest(request))
        return nullptr;
    IQoHttp::Request* done = nullptr;
    while (!(done = http->PopResponse()))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done;
}

IQoHttp::Request Get(uint16_t port, const char* action)
{
    IQoHttp::Request request;
    request.strMethod = "GET";
    request.strHost = "127.0.0.1";
    request.usPort = port;
    request.strAction = action;
    return request;
}

void BM_ServiceDownload(benchmark::State& state)
{
    for (auto _ : state) {
        // A fresh file each time, as curl -o makes one: the 200 restarts it.
        IQoHttp::Request request = Get(static_cast<uint16_t>(g_nginx->Port()), "/bench.bin");
        request.SetDownloadFile(DownloadPath());
        IQoHttp::Request* done = Send(request);
        const bool whole = done && done->IsSucc() && done->objResponse.nStatusCode == 200
            && FileLength(DownloadPath()) == static_cast<long long>(g_downloadBytes);
        QoDelete(done);
        if (!whole) {
            state.SkipWithError("the service's download is not the served file");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g_downloadBytes));
}
BENCHMARK(BM_ServiceDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

void BM_CurlDownload(benchmark::State& state)
{
    const std::string url = g_nginx->BaseUrl() + "bench.bin";
    for (auto _ : state) {
        const ProgramRun run = RunProgram(kCurl, { "-s", "-o", DownloadPath(), url });
        if (run.status != 0 || FileLength(DownloadPath()) != static_cast<long long>(g_downloadBytes)) {
            state.SkipWithError("curl's download is not the served file");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g_downloadBytes));
}
BENCHMARK(BM_CurlDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

void InMemory(benchmark::State& state, const char* action)
{
    for (auto _ : state) {
        IQoHttp::Request request = Get(g_server.Port(), action);
        IQoHttp::Request* done = Send(request);
        state.PauseTiming();
        const bool whole = done && done->IsSucc() && done->objResponse.Buffer.size() == g_body.size()
            && std::memcmp(done->objResponse.Buffer.data(), g_body.data(), g_body.size()) == 0;
        QoDelete(done);
        state.ResumeTiming();
        if (!whole) {
            state.SkipWithError("the body is not the one served");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g_body.size()));
}

void BM_ChunkedInMemory(benchmark::State& state)
{
    InMemory(state, "/chunked");
}
BENCHMARK(BM_ChunkedInMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

void BM_LengthInMemory(benchmark::State& state)
{
    InMemory(state, "/length");
}
BENCHMARK(BM_LengthInMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

std::string Chunked(const std::string& body)
{
    std::string out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (size_t at = 0; at < body.size(); at += kChunk) {
        const size_t size = std::min(kChunk, body.size() - at);
        char line[16];
        std::snprintf(line, sizeof(line), "%zx\r\n", size);
        out += line;
        out.append(body, at, size);
        out += "\r\n";
    }
    return out + "0\r\n\r\n";
}

bool SetUp()
{
    const char* megabytes = std::getenv("QO_BENCH_HTTP_MB");
    const long mib = megabytes ? std::strtol(megabytes, nullptr, 10) : 16;
    // The runtime counts download sizes in 32 bits.
    if (mib < 1 || mib > 1023) {
        std::fprintf(stderr, "QO_BENCH_HTTP_MB must be 1 to 1023\n");
        return false;
    }
    g_downloadBytes = static_cast<size_t>(mib) << 20;
    g_memoryBytes = std::min(g_downloadBytes * 2, kBodyLimit);
    g_dir = std::make_unique<TempDir>();
    g_nginx = std::make_unique<NginxServer>();
    if (!g_nginx->Ok()) {
        std::fprintf(stderr, "nginx: %s\n", g_nginx->Failure().c_str());
        return false;
    }
    if (!WriteFileText(g_nginx->Root() + "bench.bin", Pattern(g_downloadBytes))) {
        std::fprintf(stderr, "cannot write the served file\n");
        return false;
    }
    if (access(kCurl, X_OK) != 0) {
        std::fprintf(stderr, "%s is missing (scripts/setup.sh installs it)\n", kCurl);
        return false;
    }
    g_body = Pattern(g_memoryBytes);
    g_server.chunked = Chunked(g_body);
    g_server.framed
        = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(g_body.size()) + "\r\n\r\n" + g_body;
    if (!g_server.Start()) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return false;
    }
    if (!IQoHttp::CreateInstance() || !IQoHttp::GetInstance()->Init()) {
        std::fprintf(stderr, "the HTTP service did not start\n");
        return false;
    }
    return true;
}

void TearDown()
{
    IQoHttp::ReleaseInstance();
    g_server.Stop();
    g_nginx.reset();
    g_dir.reset();
}

} // namespace

QoBenchProgram QoDescribeBenchProgram()
{
    QoBenchProgram program;
    // Goals: at least 0.4 of curl's throughput; chunked framing at most 1.3
    // times the time of Content-Length framing.
    program.ratios
        = { { "BM_ServiceDownload/repeats:5/real_time", "BM_CurlDownload/repeats:5/real_time", 2.5 },
              { "BM_ChunkedInMemory/repeats:5/real_time", "BM_LengthInMemory/repeats:5/real_time", 1.3 } };
    program.setUp = SetUp;
    program.tearDown = TearDown;
    return program;
}
