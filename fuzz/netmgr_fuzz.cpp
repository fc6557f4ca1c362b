// Any bytes as the game server's stream, arriving in reads of a size the input
// chooses and cut into units as the socket cuts them: the packet-size function
// never reads outside what arrived, its resumed zero-byte search answers what
// a fresh search answers, every unit it cuts is a verified frame, a text or a
// drop with a check, and the channel's listener takes each unit without a
// script host.
#include "FuzzRuntime.h"
#include "GameNet/NetMgr.h"
#include "IQoNetwork.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The limits the input picks from: a small one reaches the reset paths with
// short inputs, the default one the common case.
const size_t kLimits[] = { 16, 64, 4096, 16u << 20 };

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// What the receive checks answer must agree with the unit itself.
void CheckUnitOutcome(const std::vector<char>& unit)
{
    StringT payload = "untouched";
    const CNetMgr::UnitCheck check = CNetMgr::CheckUnit(unit, payload);
    const bool framed = unit.size() >= 4 && std::memcmp(unit.data(), "\xff\xff\xff\xff", 4) == 0;
    switch (check.eKind) {
    case CNetMgr::UnitCheck::FRAME: {
        Check(framed && payload.size() + 12 == unit.size() && !payload.empty());
        std::vector<char> rebuilt;
        Check(CNetMgr::BuildFrame(payload, rebuilt) && rebuilt == unit);
        break;
    }
    case CNetMgr::UnitCheck::TEXT:
        Check(!framed && unit.size() >= 4 && payload == "untouched");
        break;
    case CNetMgr::UnitCheck::DROPPED:
        Check(check.szCheck && check.nLine > 0 && payload == "untouched");
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QoFuzzStartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t step = data[0] % 64 + 1;
    IQoNetwork::SetMaxUnitLength(kLimits[data[1] % 4]);
    data += 2;
    size -= 2;
    CNetMgr channel;
    std::vector<char> buffer;
    size_t cut = 0; // the first byte not yet cut
    size_t nScanned = 0;
    for (size_t at = 0; at < size;) {
        const size_t take = size - at < step ? size - at : step;
        buffer.insert(buffer.end(), data + at, data + at + take);
        at += take;
        for (;;) {
            // An exact-size copy: reading past the window is a heap overflow.
            const std::vector<char> window(buffer.begin() + static_cast<std::ptrdiff_t>(cut), buffer.end());
            size_t nFresh = 0;
            const int nFreshSize = CNetMgr::SizeOfPackage(window.data(), window.size(), nFresh);
            const int nSize = CNetMgr::SizeOfPackage(window.data(), window.size(), nScanned);
            Check(nSize == nFreshSize && nScanned <= window.size());
            if (nSize < 0) {
                IQoNetwork::SetMaxUnitLength(16u << 20);
                return 0;
            }
            if (nSize == 0 || static_cast<size_t>(nSize) > window.size())
                break;
            const std::vector<char> unit(window.begin(), window.begin() + nSize);
            CheckUnitOutcome(unit);
            channel.OnNetworkRead(CNetMgr::kSockId, unit);
            cut += static_cast<size_t>(nSize);
            nScanned = 0;
        }
    }
    IQoNetwork::SetMaxUnitLength(16u << 20);
    return 0;
}
