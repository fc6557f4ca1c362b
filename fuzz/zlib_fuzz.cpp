// Any bytes given to the zlib string decoder: it answers the bytes it could
// decode, never reads outside the input and never lets an exception out.
#include "FuzzRuntime.h"
#include "QoZip.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QoFuzzStartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const StringT packed(reinterpret_cast<const char*>(data), size);
    const StringT plain = Qo::Zlib::Inflate(packed);
    // What was decoded packs and unpacks back to itself.
    if (Qo::Zlib::Inflate(Qo::Zlib::Deflate(plain)) != plain)
        __builtin_trap();
    return 0;
}
