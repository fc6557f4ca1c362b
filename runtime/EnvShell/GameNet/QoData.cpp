/*
 * Encodes nested values into a tagged byte buffer, decodes them again, and reaches the elements
 * and entries of held containers. One Encoder per call recurses over a value, appending tags and
 * payloads while it collects the distinct strings; Serialize puts their table in front only
 * afterwards, when it is complete. Deserialize reads that table first, then Decode and the two
 * container decoders call one another over a shared read position. The writing accessors and the
 * container decoders obtain their containers from the same two helpers, which turn an empty value
 * into an array or a map.
 */
#include "GameNet/QoData.h"

#include "QoBytes.h"
#include "QoCheck.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <utility>

const QoData QoData::Null;

// The assertion texts name the kind tests of the value's original holder.
#define QO_DATA_ASSERT(cond, text)                                                                           \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::WriteLog("*ASSERT(" text ") in %d line of %s*", __LINE__, QO_SOURCE_PATH);                     \
    } while (0)

namespace {

enum Tag : unsigned char {
    kTagEmpty = 0x00,
    kTagZero = 0x01,
    kTagByte = 0x02,
    kTagShort = 0x03,
    kTagInt = 0x04,
    kTagFloat = 0x05,
    kTagTinyFloat = 0x06,
    kTagTrue = 0x07,
    kTagFalse = 0x08,
    kTagString = 0x09,
    kTagArray = 0x0A,
    kTagMap = 0x0B,
    kTagTable = 0x0C,
    kTagInt64Zero = 0x0D,
    kTagInt64 = 0x0E,
};

// Null both for another kind and for a held null reference; code that must tell the two apart
// tests the cast itself, as Encoder::Value does.
QoData::VEC* ArrayOf(const QoData& value)
{
    const QoData::VEC_REF* ref = value.cast<QoData::VEC_REF>();
    return ref ? ref->get() : nullptr;
}

QoData::MAP* MapOf(const QoData& value)
{
    const QoData::MAP_REF* ref = value.cast<QoData::MAP_REF>();
    return ref ? ref->get() : nullptr;
}

// An empty value, or one holding a null reference, gets a container of its own
// before the first write. Null for any other kind, or when memory runs out.
QoData::VEC* WritableArray(QoData& value)
{
    const QoData::VEC_REF* ref = value.cast<QoData::VEC_REF>();
    if (value.Empty() || (ref && !*ref)) {
        QoData::VEC_REF made(QO_NEW(QoData::VEC));
        if (made)
            value = QoData(made);
    }
    // Looked up afresh, since the assignment above replaces what `ref` pointed at. If no container
    // could be made, the value is unchanged and this gives null.
    return ArrayOf(value);
}

QoData::MAP* WritableMap(QoData& value)
{
    const QoData::MAP_REF* ref = value.cast<QoData::MAP_REF>();
    if (value.Empty() || (ref && !*ref)) {
        QoData::MAP_REF made(QO_NEW(QoData::MAP));
        if (made)
            value = QoData(made);
    }
    return MapOf(value);
}

QoData& Scratch()
{
    thread_local QoData scratch;
    // Cleared so that an earlier lost write does not show up. Two scratch references held at once
    // on a thread are the same value.
    scratch = QoData();
    return scratch;
}

StringT Lowered(const StringT& key)
{
    StringT lowered(key);
    lowered.toLower();
    return lowered;
}

bool InsertEntry(QoData::MAP* ref, StringT key, QoData&& value)
{
    key.toLower();
    // Entries read from a buffer come in ascending order: the end is their place.
    const auto iter = (ref->empty() || ref->rbegin()->first < key) ? ref->end() : ref->find(key);
    QO_IF_NOT_RETURN(iter == ref->end(), false);
    // `iter` is the end by either path. After a failed find it is only a hint, and the map still
    // sorts the key into its place.
    ref->emplace_hint(iter, std::move(key), std::move(value));
    return true;
}

// One buffer's encoding. The strings of the table are found through an
// open-addressing index of table positions: twice as many slots as the table
// can hold strings, so a free slot always ends a search.
class Encoder {
public:
    Encoder(std::vector<char>& out, std::vector<StringT>& strings)
        : m_out(out)
        , m_strings(strings)
    {
        // Strings carried over from an earlier call are indexed first, so they keep their
        // positions and are reused. Positions are stored plus one, and the cap of 255 keeps that
        // within a byte.
        for (size_t i = 0; i < m_strings.size() && i < QoData::kMaxStrings; ++i) {
            const size_t slot = Slot(m_strings[i]);
            if (m_slots[slot] == 0)
                m_slots[slot] = static_cast<unsigned char>(i + 1);
        }
    }

    // Writes at least a tag even for a value it must replace, so the counts of Array and Map stay
    // true. Containers are recognised by the cast and not by ArrayOf or MapOf, so a held null
    // reference goes out as an empty container instead of an empty value.
    bool Value(const QoData& value, int depth)
    {
        if (const int* p = value.cast<int>())
            Int(*p);
        else if (const long long* p = value.cast<long long>())
            Int64(*p);
        else if (const float* p = value.cast<float>())
            Float(*p);
        else if (const bool* p = value.cast<bool>())
            Byte(*p ? kTagTrue : kTagFalse);
        else if (const StringT* p = value.cast<StringT>())
            return String(*p);
        else if (value.cast<QoData::VEC_REF>())
            return Array(ArrayOf(value), depth);
        else if (value.cast<QoData::MAP_REF>())
            return Map(MapOf(value), depth);
        else if (value.Empty())
            Byte(kTagEmpty);
        else
            return Unrepresentable();
        return true;
    }

    // The table index of `text`, the string added when new; -1 when refused.
    int Index(const StringT& text)
    {
        const size_t slot = Slot(text);
        // A string already in the table is answered before the checks below, so it still encodes
        // when the table is full.
        if (m_slots[slot] != 0)
            return m_slots[slot] - 1;
        // The header ends each string at its first zero byte; one inside a string would shift
        // everything read after it.
        QO_IF_NOT_RETURN(text.find('\0') == StringT::npos, -1);
        const size_t nStrings = m_strings.size();
        QO_IF_NOT_RETURN(nStrings < QoData::kMaxStrings, -1);
        m_strings.push_back(text);
        m_slots[slot] = static_cast<unsigned char>(nStrings + 1);
        return static_cast<int>(nStrings);
    }

    void Byte(unsigned char byte) { m_out.push_back(static_cast<char>(byte)); }

private:
    static constexpr size_t kSlots = 512;

    // The slot holding `text`, or the free slot where it would go.
    size_t Slot(const StringT& text) const
    {
        uint32_t hash = 2166136261u;
        for (const char c : text)
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        // The mask works as a remainder because kSlots is a power of two, and below it wraps the
        // probe from slot 511 to 0. The strings themselves are compared, since different ones can
        // land on the same slot.
        size_t slot = hash & (kSlots - 1);
        while (m_slots[slot] != 0 && m_strings[m_slots[slot] - 1u] != text)
            slot = (slot + 1) & (kSlots - 1);
        return slot;
    }

    void Bytes(const unsigned char* bytes, size_t len) { m_out.insert(m_out.end(), bytes, bytes + len); }

    // 254 becomes 02 FE, 255 becomes 03 FF 00 and -1 becomes 03 FF FF, while 32767 and -32768 miss
    // the two-byte ranges and take four bytes.
    void Int(int v)
    {
        unsigned char bytes[4];
        if (v == 0) {
            Byte(kTagZero);
        } else if (v >= 1 && v <= 254) {
            Byte(kTagByte);
            Byte(static_cast<unsigned char>(v));
        } else if ((v >= -32767 && v <= -1) || (v >= 255 && v <= 32766)) {
            Byte(kTagShort);
            QoPutLe16(bytes, static_cast<uint16_t>(v));
            Bytes(bytes, 2);
        } else {
            Byte(kTagInt);
            QoPutLe32(bytes, static_cast<uint32_t>(v));
            Bytes(bytes, 4);
        }
    }

    void Int64(long long v)
    {
        if (v == 0) {
            Byte(kTagInt64Zero);
            return;
        }
        unsigned char bytes[8];
        Byte(kTagInt64);
        QoPutLe64(bytes, static_cast<uint64_t>(v));
        Bytes(bytes, 8);
    }

    void Float(float f)
    {
        // A NaN fails this comparison and is written in full. Negative zero passes it and reads
        // back as plain 0.0, yet the encoding still counts as faithful.
        if (std::fabs(static_cast<double>(f)) < 0.001) {
            Byte(kTagTinyFloat);
            return;
        }
        uint32_t raw;
        std::memcpy(&raw, &f, sizeof(raw));
        unsigned char bytes[4];
        Byte(kTagFloat);
        QoPutLe32(bytes, raw);
        Bytes(bytes, 4);
    }

    bool String(const StringT& text)
    {
        const int index = Index(text);
        if (index < 0) {
            Byte(kTagEmpty);
            return false;
        }
        Byte(kTagString);
        Byte(static_cast<unsigned char>(index));
        return true;
    }

    bool Unrepresentable()
    {
        constexpr bool FALSE = false;
        QO_ASSERT(FALSE);
        Byte(kTagEmpty);
        return false;
    }

    // The count goes in front of the elements; it is patched once it is known
    // how many were written.
    size_t OpenCount(unsigned char tag)
    {
        Byte(tag);
        // An offset and not a pointer, since appending the elements can reallocate the buffer. The
        // two zeros are already a valid count, which is what a null reference leaves behind.
        const size_t at = m_out.size();
        Byte(0);
        Byte(0);
        return at;
    }

    void CloseCount(size_t at, unsigned count)
    {
        unsigned char bytes[2];
        QoPutLe16(bytes, static_cast<uint16_t>(count));
        m_out[at] = static_cast<char>(bytes[0]);
        m_out[at + 1] = static_cast<char>(bytes[1]);
    }

    bool CountFits(size_t nCount)
    {
        QO_IF_NOT_RETURN(nCount <= QoData::kMaxCount, false);
        return true;
    }

    bool Array(const QoData::VEC* ref, int depth)
    {
        if (depth > QoData::kMaxDepth)
            return Unrepresentable();
        const size_t at = OpenCount(kTagArray);
        if (!ref)
            return true;
        bool faithful = CountFits(ref->size());
        unsigned written = 0;
        for (const QoData& element : *ref) {
            if (written == QoData::kMaxCount)
                break;
            // Value stands first so that && cannot skip it: after one replaced element the others
            // must still be written to match the count.
            faithful = Value(element, depth + 1) && faithful;
            ++written;
        }
        CloseCount(at, written);
        return faithful;
    }

    bool Map(const QoData::MAP* ref, int depth)
    {
        if (depth > QoData::kMaxDepth)
            return Unrepresentable();
        const size_t at = OpenCount(kTagMap);
        if (!ref)
            return true;
        bool faithful = CountFits(ref->size());
        unsigned written = 0;
        for (const auto& entry : *ref) {
            if (written == QoData::kMaxCount)
                break;
            // The key is settled before any byte of the entry goes out, so a refused one leaves
            // nothing behind and is not counted.
            const int key = Index(entry.first);
            if (key < 0) {
                faithful = false;
                continue;
            }
            Byte(static_cast<unsigned char>(key));
            faithful = Value(entry.second, depth + 1) && faithful;
            ++written;
        }
        CloseCount(at, written);
        return faithful;
    }

    std::vector<char>& m_out;
    std::vector<StringT>& m_strings;
    // Table position + 1 of the string in each slot; 0: free.
    unsigned char m_slots[kSlots] = {};
};

bool ReadByte(const std::vector<char>& in, int& pos, unsigned char& byte)
{
    return QoData::ReadBytes(in, pos, &byte, 1);
}

bool Decode(
    QoData& value, const std::vector<char>& in, int& pos, const std::vector<StringT>& strings, int depth);

// Elements are decoded until the count is reached or the input ends; an
// element cut off joins only when it became a container.
bool DecodeArray(
    QoData& value, const std::vector<char>& in, int& pos, const std::vector<StringT>& strings, int depth)
{
    QO_IF_NOT_RETURN(depth <= QoData::kMaxDepth, false);
    unsigned char bytes[2];
    if (!QoData::ReadBytes(in, pos, bytes, 2))
        return false;
    // Made before the elements are read, so a count of zero gives an empty array and not an empty
    // value. Decode has already emptied `value`, so the container is new and no elements shared
    // with another value are touched.
    QoData::VEC* ref = WritableArray(value);
    if (!ref)
        return false;
    // Nothing is reserved from the count: each element takes at least one byte, so a count of
    // 65,535 with three bytes left yields at most three elements.
    for (unsigned count = QoGetLe16(bytes); count > 0; --count) {
        QoData element;
        const bool complete = Decode(element, in, pos, strings, depth + 1);
        // For 0A 03 00 02 05 02 the first element is 5 and the second lacks its payload: it stays
        // empty and is dropped, leaving [5] and false. An empty element that was read whole does
        // join, which keeps later indices in place.
        if (complete || !element.Empty())
            ref->push_back(std::move(element));
        if (!complete)
            return false;
    }
    return true;
}

bool DecodeMap(
    QoData& value, const std::vector<char>& in, int& pos, const std::vector<StringT>& strings, int depth)
{
    // Stops the whole decoding: the count and entries stay unread, so the start of the next value
    // is unknown.
    QO_IF_NOT_RETURN(depth <= QoData::kMaxDepth, false);
    unsigned char bytes[2];
    if (!QoData::ReadBytes(in, pos, bytes, 2))
        return false;
    QoData::MAP* ref = WritableMap(value);
    if (!ref)
        return false;
    for (unsigned count = QoGetLe16(bytes); count > 0; --count) {
        unsigned char key;
        if (!ReadByte(in, pos, key))
            return false;
        QoData entry;
        const bool complete = Decode(entry, in, pos, strings, depth + 1);
        if (complete || !entry.Empty())
            InsertEntry(ref, key < strings.size() ? strings[key] : StringT::Null, std::move(entry));
        if (!complete)
            return false;
    }
    return true;
}

bool Decode(
    QoData& value, const std::vector<char>& in, int& pos, const std::vector<StringT>& strings, int depth)
{
    // Emptied first, so a scalar or string cut short leaves an empty value, by which the container
    // decoders know to drop it.
    value = QoData();
    unsigned char tag;
    if (!ReadByte(in, pos, tag))
        return false;
    unsigned char bytes[8];
    switch (tag) {
    case kTagZero:
        value = QoData(0);
        return true;
    case kTagByte:
        if (!QoData::ReadBytes(in, pos, bytes, 1))
            return false;
        value = QoData(static_cast<int>(bytes[0]));
        return true;
    case kTagShort:
        if (!QoData::ReadBytes(in, pos, bytes, 2))
            return false;
        // The cast through int16_t restores the sign: FF FF is 65535 unsigned and -1 after it,
        // while FF 00 stays 255.
        value = QoData(static_cast<int>(static_cast<int16_t>(QoGetLe16(bytes))));
        return true;
    case kTagInt:
        if (!QoData::ReadBytes(in, pos, bytes, 4))
            return false;
        value = QoData(static_cast<int>(static_cast<int32_t>(QoGetLe32(bytes))));
        return true;
    case kTagFloat: {
        if (!QoData::ReadBytes(in, pos, bytes, 4))
            return false;
        const uint32_t raw = QoGetLe32(bytes);
        float f;
        std::memcpy(&f, &raw, sizeof(f));
        value = QoData(f);
        return true;
    }
    case kTagTinyFloat:
        value = QoData(0.0f);
        return true;
    case kTagTrue:
    case kTagFalse:
        value = QoData(tag == kTagTrue);
        return true;
    case kTagString:
        if (!QoData::ReadBytes(in, pos, bytes, 1))
            return false;
        if (bytes[0] < strings.size())
            value = QoData(strings[bytes[0]]);
        return true;
    case kTagArray:
        return DecodeArray(value, in, pos, strings, depth);
    case kTagMap:
        return DecodeMap(value, in, pos, strings, depth);
    case kTagInt64Zero:
        value = QoData(0LL);
        return true;
    case kTagInt64:
        if (!QoData::ReadBytes(in, pos, bytes, 8))
            return false;
        // The outer cast selects the long long constructor even where int64_t is a long, for which
        // the constructors would be ambiguous.
        value = QoData(static_cast<long long>(static_cast<int64_t>(QoGetLe64(bytes))));
        return true;
    default: {
        constexpr bool FALSE = false;
        QO_ASSERT(FALSE);
        return true;
    }
    }
}

// The header's strings, each running to the next zero byte; false when the
// input ends inside the table.
bool ReadTable(const std::vector<char>& in, int& pos, std::vector<StringT>& strings)
{
    ++pos;
    unsigned char count;
    if (!ReadByte(in, pos, count))
        return false;
    strings.reserve(count);
    for (; count > 0; --count) {
        const char* start = in.data() + pos;
        const void* zero = std::memchr(start, 0, in.size() - static_cast<size_t>(pos));
        if (!zero)
            return false;
        const size_t len = static_cast<size_t>(static_cast<const char*>(zero) - start);
        strings.emplace_back(start, len);
        // The added one skips the zero byte. The position stays within int because Deserialize
        // limits the input to INT_MAX bytes.
        pos += static_cast<int>(len) + 1;
    }
    return true;
}

} // namespace

// The held kind is the parameter's type. A double, long or unsigned argument converts equally well
// to several of these constructors and does not compile without a cast.
QoData::QoData(int nValue)
    : QoAny(nValue)
{
}

QoData::QoData(long long llValue)
    : QoAny(llValue)
{
}

QoData::QoData(float fValue)
    : QoAny(fValue)
{
}

QoData::QoData(bool bValue)
    : QoAny(bValue)
{
}

QoData::QoData(const StringT& strValue)
    : QoAny(strValue)
{
}

// Without this overload a string literal would become a bool, since the built-in pointer
// conversion is preferred to one through StringT.
QoData::QoData(const char* szValue)
    : QoAny(StringT(szValue))
{
}

QoData::QoData(const MAP_REF& mapValue)
    : QoAny(mapValue)
{
}

QoData::QoData(const VEC_REF& vecValue)
    : QoAny(vecValue)
{
}

int QoData::asInt() const
{
    const int* p = cast<int>();
    return p ? *p : 0;
}

long long QoData::asInt64() const
{
    const long long* p = cast<long long>();
    return p ? *p : 0;
}

float QoData::asFloat() const
{
    const float* p = cast<float>();
    return p ? *p : 0.0f;
}

bool QoData::asBool() const
{
    const bool* p = cast<bool>();
    return p && *p;
}

const StringT& QoData::asString() const
{
    const StringT* p = cast<StringT>();
    return p ? *p : StringT::Null;
}

unsigned QoData::Size() const
{
    if (const VEC* ref = ArrayOf(*this))
        return static_cast<unsigned>(ref->size());
    if (const MAP* ref = MapOf(*this))
        return static_cast<unsigned>(ref->size());
    return 0;
}

const QoData& QoData::operator[](int nIdx) const
{
    const VEC* ref = ArrayOf(*this);
    if (!ref || nIdx < 0 || static_cast<size_t>(nIdx) >= ref->size())
        return Null;
    return (*ref)[static_cast<size_t>(nIdx)];
}

const QoData& QoData::operator[](const StringT& key) const
{
    return GetByKey(key);
}

const QoData& QoData::GetByKey(const StringT& key) const
{
    const MAP* ref = MapOf(*this);
    if (!ref)
        return Null;
    const auto iter = ref->find(Lowered(key));
    return iter == ref->end() ? Null : iter->second;
}

QoData& QoData::operator[](int nIdx)
{
    VEC* ref = WritableArray(*this);
    QO_DATA_ASSERT(ref, "m_Data.is< VEC_REF >()");
    if (!ref)
        return Scratch();
    QO_ASSERT(nIdx >= 0 && nIdx < (int)ref->size());
    // Tested apart from the assertion, since a bad index must also be kept from the access below.
    // The reference given out ends once the vector reallocates, which a later AddChild or Resize
    // can cause.
    if (nIdx < 0 || static_cast<size_t>(nIdx) >= ref->size())
        return Scratch();
    return (*ref)[static_cast<size_t>(nIdx)];
}

// A non-const value picks this overload even for reading, so looking up "a" in an empty value
// turns it into a map with an empty entry "a". GetByKey reads without that effect.
QoData& QoData::operator[](const StringT& key)
{
    MAP* ref = WritableMap(*this);
    QO_DATA_ASSERT(ref, "m_Data.is< MAP_REF >()");
    if (!ref)
        return Scratch();
    return (*ref)[Lowered(key)];
}

bool QoData::AddChild(const QoData& value)
{
    // `value` may be this very value: the array then holds itself, and encoding it stops at
    // kMaxDepth.
    VEC* ref = WritableArray(*this);
    if (!ref)
        return false;
    ref->push_back(value);
    return true;
}

bool QoData::AddChild(const StringT& key, const QoData& value)
{
    MAP* ref = WritableMap(*this);
    return ref && InsertEntry(ref, key, QoData(value));
}

bool QoData::Resize(unsigned n)
{
    VEC* ref = WritableArray(*this);
    QO_IF_NOT_TEXT(ref, "m_Data.is< VEC_REF >()")
    {
        return false;
    }
    // The vector reports an impossible length or a lack of memory by exceptions derived from
    // std::exception; both end as false.
    try {
        ref->resize(n);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// A map whose entry "a" holds 5 first gives the body 0B 01 00 00 02 05, in which the fourth byte
// is the key's index. The header 0C 01 61 00 then goes in front.
bool QoData::Serialize(const QoData& data, std::vector<char>& out)
{
    std::vector<StringT> strings;
    const bool faithful = data.DataToBuffer(out, strings);
    // No value is written with 0C as its tag, so Deserialize can tell from the first byte whether
    // a table is present.
    if (strings.empty())
        return faithful;
    // The header is put together first and moved in front once: inserting
    // string by string would move the body once per string.
    std::vector<char> header { static_cast<char>(kTagTable), static_cast<char>(strings.size()) };
    for (const StringT& text : strings) {
        header.insert(header.end(), text.begin(), text.end());
        header.push_back('\0');
    }
    out.insert(out.begin(), header.begin(), header.end());
    return faithful;
}

bool QoData::Deserialize(QoData& data, const std::vector<char>& in)
{
    if (!data.Empty())
        return false;
    QO_IF_NOT_RETURN(in.size() <= static_cast<size_t>(INT_MAX), false);
    int pos = 0;
    std::vector<StringT> strings;
    // An empty input skips the table and fails in Decode at the missing tag. A table cut short
    // ends here, with `data` still empty.
    if (!in.empty() && static_cast<unsigned char>(in[0]) == kTagTable && !ReadTable(in, pos, strings))
        return false;
    return data.DataFromBuffer(in, pos, strings);
}

// `strings` may carry over between calls, so that several values share one table. The table is not
// written here: the caller must keep it for DataFromBuffer.
bool QoData::DataToBuffer(std::vector<char>& out, std::vector<StringT>& strings) const
{
    return Encoder(out, strings).Value(*this, 1);
}

bool QoData::DataFromBuffer(const std::vector<char>& in, int& pos, const std::vector<StringT>& strings)
{
    return Decode(*this, in, pos, strings, 1);
}

// Writes the bare index without a tag, the form that map keys take.
bool QoData::WriteString(const StringT& text, std::vector<char>& out, std::vector<StringT>& strings)
{
    Encoder encoder(out, strings);
    const int index = encoder.Index(text);
    if (index < 0)
        return false;
    encoder.Byte(static_cast<unsigned char>(index));
    return true;
}

void QoData::WriteData(std::vector<char>& out, const void* bytes, int len, bool bFront)
{
    if (len <= 0)
        return;
    const char* begin = static_cast<const char*>(bytes);
    // `bytes` must not point into `out`, because insert does not allow a range taken from the
    // vector itself.
    out.insert(bFront ? out.begin() : out.end(), begin, begin + len);
}

bool QoData::ReadBytes(const std::vector<char>& in, int& pos, void* dst, int len)
{
    // Compared by subtraction, which cannot wrap once `pos` is known to lie within the input: 10
    // bytes at position 8 leave 2, so a request for 3 is refused.
    if (pos < 0 || len < 0 || static_cast<size_t>(pos) > in.size()
        || in.size() - static_cast<size_t>(pos) < static_cast<size_t>(len))
        return false;
    // memcpy must not be given a null pointer even for zero bytes, and an empty vector's data may
    // be null.
    if (len > 0)
        std::memcpy(dst, in.data() + pos, static_cast<size_t>(len));
    pos += len;
    return true;
}
