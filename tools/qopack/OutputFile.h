#pragma once
// A file written beside its final place under a temporary name and renamed
// over the target only when complete, so a failed run never leaves a half
// written package where the runtime would find it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qopack {

class OutputFile {
public:
    OutputFile() = default;
    // Removes the temporary file unless it was committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Each call returns false with a one-line reason in `error`.
    bool Begin(const std::string& target, std::string& error);
    bool Write(const void* data, size_t size, std::string& error);
    bool WriteAt(uint64_t offset, const void* data, size_t size, std::string& error);
    // Flushes to disk and closes; the target is not touched yet.
    bool Finish(std::string& error);
    // Renames the finished file over the target.
    bool Commit(std::string& error);

private:
    bool Fail(const char* what, std::string& error);

    std::string m_target;
    std::string m_temp;
    int m_fd = -1;
};

} // namespace qopack
