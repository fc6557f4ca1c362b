#pragma once
// QoData: the framework's self-describing value. It holds exactly one of:
// nothing (empty), an int, a long long (the 64-bit integer), a float, a bool,
// a StringT, an array (VEC_REF) or a map from lower-case keys to values in
// ascending byte order (MAP_REF), nested. Arrays and maps are shared: copying
// a value that holds one copies the reference, so both copies see the same
// elements; the container and its count live in the tracked allocator until
// the last value referring to them goes. Scalars and strings copy by value.
//
// A value and every value sharing its containers are used by one thread at a
// time (the reference counts are plain integers).
//
// Binary form (little-endian): when any string occurs, a header 0C, n (1 to
// 255), then the n distinct strings each followed by a zero byte, in the
// order the depth-first encoding first meets them; then the root value as a
// tag and its payload:
//   01 int 0 | 02 int 1..254, 1 byte | 03 int -32767..-1 or 255..32766,
//   2 bytes | 04 any other int, 4 bytes | 05 float of magnitude >= 0.001,
//   4 bytes | 06 smaller float (reads back as 0.0) | 07 true | 08 false |
//   09 string, 1-byte table index | 0A array, 2-byte count, the elements |
//   0B map, 2-byte count, then per entry a 1-byte key index and the value |
//   0D long long 0 | 0E any other long long, 8 bytes | 00 empty value.
//
// An empty value is written as 00; readers decode it to empty with the
// assertion line "*ASSERT(FALSE) in %d line of %s*" and go on. What the form
// cannot carry is replaced, never dropped silently, so a buffer always stays
// readable to its end:
// - a held type not listed above is written as 00 with that assertion line;
// - a string containing a zero byte, or one that would be the 256th distinct
//   string of the table, is refused with a check line ("text.find('\0') ==
//   StringT::npos", "nStrings < QoData::kMaxStrings"): as a value it is
//   written as 00, as a map key its entry is left out;
// - elements or entries past the 65,535th are left out with the check line
//   "nCount <= QoData::kMaxCount";
// - a container nested deeper than kMaxDepth levels (the root's is level 1;
//   a container that holds itself reaches it too) is written as 00 with the
//   assertion line.
// The int edges -2^31 and 2^31-1 go out as tag 04, the long long edges as
// 0E, like any other value of their kind.

#include "QoAny.h"
#include "QoSharedPtr.h"
#include "StringT.h"

#include <map>
#include <vector>

class QoData : public QoAny {
public:
    using VEC = std::vector<QoData>;
    using MAP = std::map<StringT, QoData>;
    using VEC_REF = QoSharedPtr<VEC>;
    using MAP_REF = QoSharedPtr<MAP>;

    // Levels of containers a buffer may nest; deeper ones are refused.
    static constexpr int kMaxDepth = 256;
    // Distinct strings one buffer's table can hold (one-byte count and index).
    static constexpr unsigned kMaxStrings = 255;
    // Elements of an array or entries of a map one buffer can hold.
    static constexpr unsigned kMaxCount = 65535;

    // The empty value the read-only accessors answer when nothing matches.
    static const QoData Null;

    // Converting constructors: assigning an int, long long, float, bool or
    // string to a value goes through them, so the held type follows the
    // assigned one. A null reference is held as an empty container.
    QoData() = default;
    QoData(int nValue);
    QoData(long long llValue);
    QoData(float fValue);
    QoData(bool bValue);
    QoData(const StringT& strValue);
    QoData(const char* szValue);
    QoData(const MAP_REF& mapValue);
    QoData(const VEC_REF& vecValue);

    bool Empty() const { return empty(); }

    // The held value when it is exactly of that kind; otherwise 0, 0, 0.0,
    // false or the empty string. Nothing converts between kinds.
    int asInt() const;
    long long asInt64() const;
    float asFloat() const;
    bool asBool() const;
    const StringT& asString() const;

    // Elements of an array or entries of a map; 0 for anything else.
    unsigned Size() const;

    // Read-only lookups: the element or the entry of the lower-cased key, or
    // QoData::Null for another kind, an index outside [0, Size()) or a missing
    // key. The reference lives as long as the container.
    const QoData& operator[](int nIdx) const;
    const QoData& operator[](const StringT& key) const;
    const QoData& GetByKey(const StringT& key) const;

    // Writable element: an empty value first becomes an empty array; callers
    // grow it with Resize first. Another kind ("*ASSERT(m_Data.is< VEC_REF
    // >()) in %d line of %s*") or an index outside [0, Size()) ("*ASSERT(nIdx
    // >= 0 && nIdx < (int)ref->size()) in %d line of %s*") answers a scratch
    // value of this thread, emptied each time it is handed out: what is
    // written to it is lost.
    QoData& operator[](int nIdx);
    // Writable entry of the lower-cased key, inserted empty when missing; an
    // empty value first becomes an empty map. Another kind answers the scratch
    // value with "*ASSERT(m_Data.is< MAP_REF >()) in %d line of %s*".
    QoData& operator[](const StringT& key);

    // Appends a copy of `value` to an array (an empty value first becomes
    // one); false for any other kind.
    bool AddChild(const QoData& value);
    // Inserts a copy of `value` under the lower-cased key into a map (an empty
    // value first becomes one). A key already present stays as it is: false
    // with the check line "iter == ref->end()". False for any other kind.
    bool AddChild(const StringT& key, const QoData& value);
    // Sets an array's length (an empty value first becomes an array): new
    // elements are empty, extra ones dropped. Another kind: the check line
    // "m_Data.is< VEC_REF >()" and false; false too when memory runs out.
    bool Resize(unsigned n);

    // Appends the encoding of `data` to `out`, then puts the header, if any,
    // in front of everything `out` holds. True when the encoding is faithful;
    // false when something had to be replaced or left out (see above): `out`
    // is readable all the same.
    static bool Serialize(const QoData& data, std::vector<char>& out);
    // Decodes `in` into `data`, which must be empty (otherwise false and
    // `data` unchanged). Decoding stops at the end of the input: nothing is
    // made for counts the input does not hold. Input cut short, nesting
    // deeper than kMaxDepth (check line "depth <= QoData::kMaxDepth") or more
    // than 2^31-1 bytes give false; `data` then holds what was decoded before
    // the cut: each open array and map keeps the elements read before it,
    // and an element cut off is kept only when it is an array or a map
    // (holding what was read of it). Bytes after the root are ignored.
    // Tags outside the form decode to empty with "*ASSERT(FALSE) in %d line
    // of %s*"; a string index outside the table gives an empty value, a key
    // index outside it the empty key; a repeated key keeps its first value
    // (check line "iter == ref->end()").
    static bool Deserialize(QoData& data, const std::vector<char>& in);

    // Building blocks of the two above.
    // Appends this value's encoding to `out`, adding the strings it meets to
    // `strings`; true when faithful.
    bool DataToBuffer(std::vector<char>& out, std::vector<StringT>& strings) const;
    // Decodes one value at `pos` into this value (replacing what it held) and
    // moves `pos` past it; false when the input ends first or nests too
    // deep, as Deserialize tells.
    bool DataFromBuffer(const std::vector<char>& in, int& pos, const std::vector<StringT>& strings);
    // Appends the table index of `text`, adding it to `strings` when new;
    // false, writing nothing, when the string is refused (see above).
    static bool WriteString(const StringT& text, std::vector<char>& out, std::vector<StringT>& strings);
    // Inserts `len` bytes at the front or the end of `out`; a negative length
    // writes nothing.
    static void WriteData(std::vector<char>& out, const void* bytes, int len, bool bFront);
    // Copies `len` bytes at `pos` into `dst` and moves `pos` past them; when
    // fewer remain (or `pos` is outside the input) nothing is copied, `pos`
    // stays and the answer is false.
    static bool ReadBytes(const std::vector<char>& in, int& pos, void* dst, int len);
};
