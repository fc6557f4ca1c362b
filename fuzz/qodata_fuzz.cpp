// Any bytes as a QoData buffer: decoding never reads outside the bytes nor
// nests past the depth limit, and whatever was decoded, cut short or not,
// goes out and comes back as the same value, and then as the same bytes.
#include "FuzzRuntime.h"
#include "GameNet/QoData.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

int Depth(const QoData& data)
{
    const QoData::VEC_REF* array = data.cast<QoData::VEC_REF>();
    const QoData::MAP_REF* map = data.cast<QoData::MAP_REF>();
    int deepest = 0;
    if (array && *array) {
        for (const QoData& element : **array) {
            const int depth = Depth(element);
            deepest = depth > deepest ? depth : deepest;
        }
    }
    if (map && *map) {
        for (const auto& entry : **map) {
            const int depth = Depth(entry.second);
            deepest = depth > deepest ? depth : deepest;
        }
    }
    return array || map ? deepest + 1 : 0;
}

// Equal as the form carries them: a float below 0.001 in magnitude goes out
// as 0.0; other floats keep their bits (NaN included).
bool Same(const QoData& a, const QoData& b)
{
    if (a.getType() != b.getType())
        return false;
    if (const float* fa = a.cast<float>()) {
        const float fb = *b.cast<float>();
        if (std::fabs(static_cast<double>(*fa)) < 0.001 && std::fabs(static_cast<double>(fb)) < 0.001)
            return true;
        return std::memcmp(fa, &fb, sizeof(fb)) == 0;
    }
    if (const QoData::VEC_REF* va = a.cast<QoData::VEC_REF>()) {
        const QoData::VEC& ea = **va;
        const QoData::VEC& eb = **b.cast<QoData::VEC_REF>();
        if (ea.size() != eb.size())
            return false;
        for (size_t i = 0; i < ea.size(); ++i) {
            if (!Same(ea[i], eb[i]))
                return false;
        }
        return true;
    }
    if (const QoData::MAP_REF* ma = a.cast<QoData::MAP_REF>()) {
        const QoData::MAP& ea = **ma;
        const QoData::MAP& eb = **b.cast<QoData::MAP_REF>();
        if (ea.size() != eb.size())
            return false;
        for (auto ia = ea.begin(), ib = eb.begin(); ia != ea.end(); ++ia, ++ib) {
            if (ia->first != ib->first || !Same(ia->second, ib->second))
                return false;
        }
        return true;
    }
    // Of one kind, every other accessor answers its default on both sides.
    return a.asInt() == b.asInt() && a.asInt64() == b.asInt64() && a.asBool() == b.asBool()
        && a.asString() == b.asString();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QoFuzzStartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so any read past the end is caught.
    const std::vector<char> bytes(data, data + size);
    QoData decoded;
    QoData::Deserialize(decoded, bytes);
    if (Depth(decoded) > QoData::kMaxDepth)
        __builtin_trap();

    std::vector<char> encoded;
    const bool faithful = QoData::Serialize(decoded, encoded);
    QoData again;
    if (!QoData::Deserialize(again, encoded))
        __builtin_trap();
    // Only a full table can overflow on the way out (a key read in upper case
    // goes out lowered, a bad key index as the empty key, each a new string);
    // the buffer still reads back to its end.
    if (!faithful)
        return 0;
    if (!Same(decoded, again))
        __builtin_trap();
    std::vector<char> twice;
    if (!QoData::Serialize(again, twice) || twice != encoded)
        __builtin_trap();
    return 0;
}
