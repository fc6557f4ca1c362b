#pragma once
// Construction, exact kind tests and map iteration for QoData values. The
// containers MakeArray and MakeMap create live in the tracked allocator and
// are shared as QoData containers are. Same thread rules as QoData.

#include "GameNet/QoData.h"

class QoDataHelper {
public:
    static QoData MakeInt(int nValue);
    // The number truncated toward zero, saturated to the long long range;
    // NaN gives 0.
    static QoData MakeInt64(double dValue);
    // The number narrowed to float, saturated to the finite float range;
    // NaN gives 0.0.
    static QoData MakeFloat(double dValue);
    static QoData MakeBool(bool bValue);
    static QoData MakeString(const StringT& strValue);
    // A new empty array or map; an empty value when memory runs out.
    static QoData MakeArray();
    static QoData MakeMap();

    // Exact kind tests: an int is not a long long, a float not an int.
    static bool IsMap(const QoData& data);
    static bool IsArray(const QoData& data);
    static bool IsString(const QoData& data);
    static bool IsFloat(const QoData& data);
    static bool IsInt(const QoData& data);
    static bool IsInt64(const QoData& data);
    static bool IsBool(const QoData& data);

    // Walks a map's entries in key order. It shares the map, which therefore
    // lives as long as the iterator; entries added meanwhile are met when
    // they sort after the current one.
    class CMapIterator {
    public:
        // Positioned before the first entry. A value that is not a map writes
        // "*ASSERT(pResult) in %d line of %s*" and has no entries: callers test
        // with IsMap first.
        explicit CMapIterator(const QoData& map);
        // Moves to the next entry; false, without moving, when there is none.
        bool Next();
        // The current entry; the empty key and QoData::Null before the first
        // Next that answered true.
        const StringT& Key() const;
        const QoData& Value() const;

    private:
        QoData::MAP_REF m_map;
        QoData::MAP::const_iterator m_iter;
        bool m_bStarted = false;
    };
};
