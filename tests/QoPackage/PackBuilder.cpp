/*
 * Assembles a package in memory, piece by piece. Add appends a file's bytes to one data area and
 * notes where they start in it, while AddEntry keeps its numbers as given. Build turns both into
 * 16-byte index records behind the data, and Write saves the result.
 */
#include "PackBuilder.h"

#include "QoFpCommon.h"
#include "TempDir.h"

namespace {
constexpr uint32_t kHeaderBytes = 12;
}

std::string Le32(uint32_t value)
{
    std::string bytes(4, '\0');
    for (int n = 0; n < 4; ++n)
        bytes[n] = static_cast<char>((value >> (8 * n)) & 0xFF);
    return bytes;
}

std::string RawPackage(int32_t count, uint32_t indexOffset, const std::string& rest)
{
    return Le32(0x4B41505Au) + Le32(static_cast<uint32_t>(count)) + Le32(indexOffset) + rest;
}

PackBuilder& PackBuilder::Add(const std::string& path, const std::string& bytes)
{
    m_entries.push_back({ CQoFpCommon::FileNameToId(path.c_str()), static_cast<uint32_t>(m_data.size()),
        static_cast<uint32_t>(bytes.size()), true });
    m_data += bytes;
    return *this;
}

PackBuilder& PackBuilder::AddEntry(uint32_t id, uint32_t offset, uint32_t size)
{
    m_entries.push_back({ id, offset, size, false });
    return *this;
}

std::string PackBuilder::Build() const
{
    std::string index;
    for (const Entry& entry : m_entries) {
        // A stored file's offset moves by the header: the first file starts at 0 in the data area
        // and at 12 in the package.
        const uint32_t offset = entry.stored ? kHeaderBytes + entry.offset : entry.offset;
        index += Le32(entry.id) + Le32(offset) + Le32(entry.size) + Le32(0);
    }
    return RawPackage(static_cast<int32_t>(m_entries.size()),
        kHeaderBytes + static_cast<uint32_t>(m_data.size()), m_data + index);
}

bool PackBuilder::Write(const std::string& path) const
{
    return WriteFileText(path, Build());
}
