// Any bytes given to the property-list reader: it answers a dict or null,
// never reads outside the bytes, never lets an exception out, and never
// recurses without bound; the tree it builds can be walked and destroyed.
#include "FuzzRuntime.h"
#include "engine/PlistValue.h"

#include <cstdint>

namespace {

size_t Walk(const engine::PlistValue& value)
{
    size_t seen = 1 + value.asString().size();
    for (const engine::PlistValue& item : value.array)
        seen += Walk(item);
    for (const auto& entry : value.dict)
        seen += entry.first.size() + Walk(entry.second);
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QoFuzzStartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const auto root = engine::ParsePlistDictionary(reinterpret_cast<const char*>(data), size))
        Walk(*root);
    return 0;
}
