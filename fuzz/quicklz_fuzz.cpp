// Any bytes given to the QuickLZ block decoder: it answers 0 or the block's
// claimed length, never steps outside its buffers, and whatever it decodes
// survives a round trip through the encoder in both widths. The same bytes as
// a packed string go through the string decoder too.
#include "FuzzRuntime.h"
#include "QoZip.h"
#include "QuickLZBlock.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr size_t kMaxOutput = 1 << 20;

void CheckRoundTrip(const std::vector<unsigned char>& data, bool width32)
{
    std::vector<unsigned char> block(data.size() + kQlzBlockOverhead);
    const size_t len = QlzCompressBlock(data.data(), data.size(), block.data(), width32);
    block.resize(len);
    std::vector<unsigned char> back(data.size());
    if (len == 0 || QlzDecompressBlock(block.data(), block.size(), back.data(), back.size()) != data.size()
        || back != data)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QoFuzzStartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Qo::QuickLZ::Inflate(StringT(reinterpret_cast<const char*>(data), size));
    size_t total = 0;
    size_t claimed = 0;
    if (!QlzReadHeader(data, size, &total, &claimed) || claimed > kMaxOutput) {
        std::vector<unsigned char> small(16);
        if (QlzDecompressBlock(data, size, small.data(), small.size()) > small.size())
            std::abort();
        return 0;
    }
    std::vector<unsigned char> out(claimed);
    const size_t got = QlzDecompressBlock(data, size, out.data(), out.size());
    if (got == 0)
        return 0;
    if (got != claimed)
        std::abort();
    CheckRoundTrip(out, false);
    CheckRoundTrip(out, true);
    return 0;
}
