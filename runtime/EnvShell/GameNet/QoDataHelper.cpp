/*
 * Builds values of a chosen kind, tests which kind a value holds, and steps through map entries.
 * The number makers bring a double into range before converting it, and the kind tests look at the
 * held type alone, without converting. The iterator holds its own reference to the map and must be
 * advanced once before it has an entry.
 */
#include "GameNet/QoDataHelper.h"

#include "QoCheck.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <iterator>

QoData QoDataHelper::MakeInt(int nValue)
{
    return QoData(nValue);
}

QoData QoDataHelper::MakeInt64(double dValue)
{
    // A conversion outside the target's range is undefined: the edges are
    // answered before it. 2^63 is exact as a double; -2^63 converts exactly.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    // Tested first, since a NaN fails both range comparisons and would reach the cast.
    if (std::isnan(dValue))
        return QoData(0LL);
    if (dValue >= kTwoTo63)
        return QoData(LLONG_MAX);
    if (dValue <= -kTwoTo63)
        return QoData(LLONG_MIN);
    return QoData(static_cast<long long>(dValue));
}

QoData QoDataHelper::MakeFloat(double dValue)
{
    if (std::isnan(dValue))
        return QoData(0.0f);
    // Infinity ends here too, as does 1e39, which a float cannot hold.
    if (dValue > FLT_MAX)
        return QoData(FLT_MAX);
    if (dValue < -FLT_MAX)
        return QoData(-FLT_MAX);
    return QoData(static_cast<float>(dValue));
}

QoData QoDataHelper::MakeBool(bool bValue)
{
    return QoData(bValue);
}

QoData QoDataHelper::MakeString(const StringT& strValue)
{
    return QoData(strValue);
}

QoData QoDataHelper::MakeArray()
{
    QoData::VEC_REF ref(QO_NEW(QoData::VEC));
    // A null reference must not be wrapped: the value would then pass IsArray although no array
    // exists.
    return ref ? QoData(ref) : QoData();
}

QoData QoDataHelper::MakeMap()
{
    QoData::MAP_REF ref(QO_NEW(QoData::MAP));
    return ref ? QoData(ref) : QoData();
}

bool QoDataHelper::IsMap(const QoData& data)
{
    return data.cast<QoData::MAP_REF>() != nullptr;
}

bool QoDataHelper::IsArray(const QoData& data)
{
    return data.cast<QoData::VEC_REF>() != nullptr;
}

bool QoDataHelper::IsString(const QoData& data)
{
    return data.cast<StringT>() != nullptr;
}

bool QoDataHelper::IsFloat(const QoData& data)
{
    return data.cast<float>() != nullptr;
}

bool QoDataHelper::IsInt(const QoData& data)
{
    return data.cast<int>() != nullptr;
}

bool QoDataHelper::IsInt64(const QoData& data)
{
    return data.cast<long long>() != nullptr;
}

bool QoDataHelper::IsBool(const QoData& data)
{
    return data.cast<bool>() != nullptr;
}

QoDataHelper::CMapIterator::CMapIterator(const QoData& map)
{
    const QoData::MAP_REF* pResult = map.cast<QoData::MAP_REF>();
    QO_ASSERT(pResult);
    if (pResult)
        m_map = *pResult;
}

bool QoDataHelper::CMapIterator::Next()
{
    if (!m_map)
        return false;
    // On an empty map the iterator stays unstarted, so a later call can still find an entry added
    // since.
    if (!m_bStarted) {
        if (m_map->empty())
            return false;
        m_iter = m_map->begin();
        m_bStarted = true;
        return true;
    }
    // Kept apart from m_iter, which thus never becomes the end: after the last entry Key and Value
    // still answer it, and a later call finds an entry added behind it.
    const auto next = std::next(m_iter);
    if (next == m_map->end())
        return false;
    m_iter = next;
    return true;
}

const StringT& QoDataHelper::CMapIterator::Key() const
{
    return m_bStarted ? m_iter->first : StringT::Null;
}

const QoData& QoDataHelper::CMapIterator::Value() const
{
    return m_bStarted ? m_iter->second : QoData::Null;
}
