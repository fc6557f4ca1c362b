#pragma once
// Assembling packed byte data: a growable buffer, and a writer handing out
// consecutive slices of a caller-owned block.

#include <vector>

struct MEM {
    void* data = nullptr;
    int size = 0;
};

namespace ByteUtils {

class buffer {
public:
    // The first byte, or null when empty.
    const char* get() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    int size() const { return static_cast<int>(m_bytes.size()); }
    // Appends `len` bytes; null data appends nothing.
    buffer& append(int len, const void* data);
    // Appends a C text without its terminator; null appends nothing.
    buffer& append(const char* str);

private:
    std::vector<char> m_bytes;
};

class writer {
public:
    // The block is `data` with `size` bytes; `size` then counts the bytes handed out.
    writer(void* data, int& size);
    writer(MEM& mem);
    // The next `size` bytes, or {null, 0} with a check line when they do not fit.
    MEM alloc(int size);

private:
    char* m_data;
    int* m_sizeUsed;
    int m_sizeMax;
};

} // namespace ByteUtils
