#pragma once
// Writes package bytes directly, header and index included, so tests can make
// damaged packages the packaging tool would never write.

#include <cstdint>
#include <string>
#include <vector>

// Little-endian 32-bit word.
std::string Le32(uint32_t value);

// A 12-byte header followed by `rest`.
std::string RawPackage(int32_t count, uint32_t indexOffset, const std::string& rest = std::string());

class PackBuilder {
public:
    // A file stored under the hash of `path`; its bytes follow the header.
    PackBuilder& Add(const std::string& path, const std::string& bytes);
    // An index entry taken as given, pointing anywhere.
    PackBuilder& AddEntry(uint32_t id, uint32_t offset, uint32_t size);
    // Header, the files' bytes, then the index in the order entries were added.
    std::string Build() const;
    // Build() written to `path`.
    bool Write(const std::string& path) const;

private:
    struct Entry {
        uint32_t id;
        uint32_t offset; // from the start of the data area when `stored`
        uint32_t size;
        bool stored;
    };
    std::vector<Entry> m_entries;
    std::string m_data;
};
