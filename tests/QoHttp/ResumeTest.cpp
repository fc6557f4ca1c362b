// A large download over a connection cut again and again, each cut resumed by
// a new request from the file's length: the file ends byte-identical, the
// progress only grows, and the program's heap stays flat while the body
// streams to disk. The heap is counted by this program's own operator new and
// delete, since the receive buffers do not go through the tracker; the
// ThreadSanitizer build keeps its runtime's own, so it checks all but the heap.
#include "HttpPeer.h"
#include "IQoMemery.h"
#include "ServiceFixture.h"
#include "TempDir.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <string>
#include <vector>

#ifdef QO_COUNT_HEAP
namespace {

std::atomic<long long> g_heapInUse { 0 };

void* CountedAlloc(size_t size) noexcept
{
    void* block = std::malloc(size ? size : 1);
    if (block)
        g_heapInUse += static_cast<long long>(malloc_usable_size(block));
    return block;
}

void CountedFree(void* block) noexcept
{
    if (!block)
        return;
    g_heapInUse -= static_cast<long long>(malloc_usable_size(block));
    std::free(block);
}

void* CountedNew(size_t size)
{
    void* block = CountedAlloc(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

} // namespace

void* operator new(size_t size)
{
    return CountedNew(size);
}
void* operator new[](size_t size)
{
    return CountedNew(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return CountedAlloc(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return CountedAlloc(size);
}
void operator delete(void* block) noexcept
{
    CountedFree(block);
}
void operator delete[](void* block) noexcept
{
    CountedFree(block);
}
void operator delete(void* block, size_t) noexcept
{
    CountedFree(block);
}
void operator delete[](void* block, size_t) noexcept
{
    CountedFree(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    CountedFree(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    CountedFree(block);
}

#endif

namespace {

const size_t kSize = size_t(QO_RESUME_MIB) * 1024 * 1024;
// Not a multiple of a read, so cuts fall inside a piece.
const size_t kCut = kSize / 20 + 12345;
const size_t kBlock = 64 * 1024;

// Fills `path` with kSize bytes that repeat nowhere a block would hide a
// misplaced range.
bool WriteServed(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::vector<unsigned char> block(kBlock);
    uint32_t state = 12345;
    bool ok = true;
    for (size_t done = 0; done < kSize && ok; done += kBlock) {
        for (unsigned char& byte : block) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<unsigned char>(state >> 24);
        }
        ok = std::fwrite(block.data(), 1, kBlock, file) == kBlock;
    }
    return std::fclose(file) == 0 && ok;
}

// Whether both files hold the same bytes, compared a block at a time.
bool SameFiles(const std::string& a, const std::string& b)
{
    FILE* first = std::fopen(a.c_str(), "rb");
    FILE* second = std::fopen(b.c_str(), "rb");
    bool same = first && second;
    std::vector<char> x(kBlock);
    std::vector<char> y(kBlock);
    while (same) {
        const size_t got = std::fread(x.data(), 1, kBlock, first);
        same = std::fread(y.data(), 1, kBlock, second) == got && std::memcmp(x.data(), y.data(), got) == 0;
        if (got < kBlock)
            break;
    }
    if (first)
        std::fclose(first);
    if (second)
        std::fclose(second);
    return same;
}

long long HeapInUse()
{
#ifdef QO_COUNT_HEAP
    return g_heapInUse.load();
#else
    return 0;
#endif
}

class HttpResume : public HttpServiceTest {
protected:
    TempDir m_dir;
};

TEST_F(HttpResume, CutDownloadResumedFromTheFileLengthEndsIdenticalWithAFlatHeap)
{
    const std::string served = m_dir / "served";
    const std::string target = m_dir / "target";
    ASSERT_TRUE(WriteServed(served));
    HttpPeer peer("file", { served, "--cut-after", std::to_string(kCut) });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();

    long long baseline = -1;
    long long peak = 0;
    int last = -1;
    int distinct = 0;
    bool decreased = false;
    auto look = [&](uint32_t id) {
        if (const IQoHttp::DownloadInfo* info = m_service->GetDownloadInfo(id)) {
            const int progress = info->nRecvSize;
            // The first record comes once the header block was read.
            if (baseline < 0)
                baseline = HeapInUse();
            decreased = decreased || progress < last;
            distinct += progress != last;
            last = progress;
        }
        if (baseline >= 0)
            peak = std::max(peak, HeapInUse());
    };

    // One request per cut and one for the rest; a spare round shows a
    // resume that went wrong.
    const size_t expectedRounds = (kSize + kCut - 1) / kCut;
    size_t rounds = 0;
    int32_t code = -1;
    while (code != IQoHttp::ERR_SUCC && rounds <= expectedRounds) {
        ++rounds;
        IQoHttp::Request request = Get("resume.qo.test", peer.Port(), "/served");
        request.SetDownloadFile(target.c_str());
        const int have = request.pBufferReader->GetInitFileSize();
        if (have > 0)
            request.AddHeader("Range", ("bytes=" + std::to_string(have) + "-").c_str());
        ASSERT_TRUE(m_service->SendRequest(request));
        IQoHttp::Request* done;
        while (!(done = m_service->PopResponse())) {
            look(request.uReqId);
            std::this_thread::yield();
        }
        look(request.uReqId);
        code = done->nErrorCode;
        QoDelete(done);
        if (code != IQoHttp::ERR_SUCC) {
            ASSERT_EQ(IQoHttp::ERR_CONN_RESET, code);
        }
    }

    EXPECT_EQ(IQoHttp::ERR_SUCC, code);
    EXPECT_EQ(expectedRounds, rounds);
    EXPECT_TRUE(SameFiles(served, target));
    EXPECT_EQ(static_cast<int>(kSize), last);
    EXPECT_GE(distinct, 10);
    EXPECT_FALSE(decreased);
    ASSERT_GE(baseline, 0);
#ifdef QO_COUNT_HEAP
    // A header block and one read, with room for the requests' small records.
    EXPECT_LE(peak - baseline, 256 * 1024);
#endif
}

} // namespace
