// Cutting 10,000 frames of 12 bytes from one receive buffer with the socket's
// own code (RecvPackages with a frame packet-size function), against one
// linear pass that walks the same buffer frame by frame, copying each frame
// out and noting where it ends, as the socket's output does.
// Erasing the cut bytes from the front per frame would make ours quadratic.
// The buffer is filled through a real loopback connection outside the timed
// part.
#include "BenchMain.h"
#include "QoSocket.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

const size_t kFrames = 10000;
const size_t kFrameSize = 12;

uint32_t ReadSize(const char* p)
{
    uint32_t size = 0;
    for (int i = 4; i < 8; ++i)
        size = (size << 8) | static_cast<unsigned char>(p[i]);
    return size;
}

int FrameSize(const char* pData, size_t nSize, size_t&)
{
    if (nSize < 8)
        return 0;
    return static_cast<int>(ReadSize(pData) + 8);
}

// FF FF FF FF, size 4, an empty payload's hash: 12 bytes a frame.
std::vector<char> Frames()
{
    std::vector<char> bytes;
    for (size_t i = 0; i < kFrames; ++i) {
        const char frame[kFrameSize]
            = { '\xff', '\xff', '\xff', '\xff', 0, 0, 0, 4, 0, 0, 0, static_cast<char>(i) };
        bytes.insert(bytes.end(), frame, frame + kFrameSize);
    }
    return bytes;
}

// A connected CQoSocket and the server end it reads from.
struct Link {
    CQoSocket socket;
    int server = -1;

    bool Open()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at {};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(at);
        bool ok = listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof(at)) == 0
            && getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length) == 0
            && listen(listener, 1) == 0 && socket.Connect(1, "127.0.0.1", ntohs(at.sin_port), &FrameSize);
        if (ok)
            server = accept(listener, nullptr, nullptr);
        if (listener >= 0)
            close(listener);
        return ok && server >= 0;
    }
    ~Link()
    {
        if (server >= 0)
            close(server);
    }
    // Sends `bytes` and reads them into the socket's receive buffer.
    bool Fill(const std::vector<char>& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t wrote = send(server, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT);
            if (wrote > 0)
                sent += static_cast<size_t>(wrote);
            if (!socket.Recv())
                return false;
        }
        // Until the last byte is buffered: the reads stop at a short one.
        size_t buffered = 0;
        while (buffered < bytes.size()) {
            if (!socket.Recv())
                return false;
            buffered = socket.GetBuffered();
        }
        return true;
    }
};

void BM_CutFrames(benchmark::State& state)
{
    const std::vector<char> bytes = Frames();
    Link link;
    if (!link.Open()) {
        state.SkipWithError("no loopback connection");
        return;
    }
    std::vector<char> packets;
    std::vector<size_t> ends;
    for (auto _ : state) {
        state.PauseTiming();
        const bool filled = link.Fill(bytes);
        state.ResumeTiming();
        if (!filled) {
            state.SkipWithError("the connection failed");
            return;
        }
        packets.clear();
        ends.clear();
        const bool legal = link.socket.RecvPackages(packets, ends);
        benchmark::DoNotOptimize(packets.data());
        if (!legal || ends.size() != kFrames) {
            state.SkipWithError("not every frame was cut");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_CutFrames)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_LinearPass(benchmark::State& state)
{
    const std::vector<char> bytes = Frames();
    std::vector<char> packets;
    std::vector<size_t> ends;
    for (auto _ : state) {
        packets.clear();
        ends.clear();
        for (size_t at = 0; at + 8 <= bytes.size();) {
            const size_t size = ReadSize(bytes.data() + at) + 8;
            if (at + size > bytes.size())
                break;
            packets.insert(packets.end(), bytes.data() + at, bytes.data() + at + size);
            ends.push_back(packets.size());
            at += size;
        }
        benchmark::DoNotOptimize(packets.data());
        benchmark::DoNotOptimize(ends.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LinearPass)->Unit(benchmark::kMicrosecond)->Repetitions(5);

} // namespace

QoBenchProgram QoDescribeBenchProgram()
{
    QoBenchProgram program;
    // Goal: linear cutting, at most three times the bare pass.
    program.ratios = { { "BM_CutFrames/repeats:5", "BM_LinearPass/repeats:5", 3.0 } };
    return program;
}
