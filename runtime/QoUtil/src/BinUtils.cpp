#include "BinUtils.h"

#include "QoCheck.h"

#include <cstring>

namespace ByteUtils {

buffer& buffer::append(int len, const void* data)
{
    // A negative length would turn into a huge insertion.
    if (!data || len <= 0)
        return *this;
    const char* bytes = static_cast<const char*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + len);
    return *this;
}

buffer& buffer::append(const char* str)
{
    if (!str)
        return *this;
    m_bytes.insert(m_bytes.end(), str, str + std::strlen(str));
    return *this;
}

writer::writer(void* data, int& size)
    : m_data(static_cast<char*>(data))
    , m_sizeUsed(&size)
    , m_sizeMax(size)
{
    size = 0;
}

writer::writer(MEM& mem)
    : writer(mem.data, mem.size)
{
}

MEM writer::alloc(int size)
{
    // Compared as "size fits in what is left" so a huge size cannot overflow the
    // sum, and a negative one cannot move the counter back over handed-out bytes.
    QO_IF_NOT_TEXT(size >= 0 && size <= m_sizeMax - *m_sizeUsed, "m_sizeUsed + size <= m_sizeMax")
    {
        return MEM {};
    }
    MEM slice { m_data + *m_sizeUsed, size };
    *m_sizeUsed += size;
    return slice;
}

} // namespace ByteUtils
