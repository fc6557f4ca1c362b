#pragma once
// Random-access bytes of a package: a file on disk or a block in memory. Every
// read is checked against the size, so nothing outside the bytes is touched.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qopack {

class PackSource {
public:
    virtual ~PackSource() = default;
    virtual uint64_t Size() const = 0;
    // Fills `buffer` with exactly `count` bytes from `offset`; false when any of
    // them lies past the end or the read fails.
    virtual bool Read(uint64_t offset, void* buffer, size_t count) const = 0;
};

// Borrowed bytes; they must outlive the source.
class MemorySource : public PackSource {
public:
    MemorySource(const void* data, size_t size)
        : m_data(static_cast<const unsigned char*>(data))
        , m_size(size)
    {
    }
    uint64_t Size() const override { return m_size; }
    bool Read(uint64_t offset, void* buffer, size_t count) const override;

private:
    const unsigned char* m_data;
    size_t m_size;
};

// A regular file opened for reading; its size is taken when it is opened.
class FileSource : public PackSource {
public:
    FileSource() = default;
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // False with a one-line reason in `error` when the file cannot be opened or
    // is not a regular file.
    bool Open(const std::string& path, std::string& error);
    uint64_t Size() const override { return m_size; }
    bool Read(uint64_t offset, void* buffer, size_t count) const override;

private:
    int m_fd = -1;
    uint64_t m_size = 0;
};

} // namespace qopack
