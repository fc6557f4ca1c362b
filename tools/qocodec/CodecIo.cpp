/*
 * Moves whole inputs and outputs between files or the standard streams and memory. StreamInput
 * holds the one read loop; ReadInput runs it with a sink that appends to a string, and ReadKeyFile
 * builds on ReadInput with stricter rules about the source. WriteOutput is the opposite direction
 * and goes to standard output only.
 */
#include "CodecIo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qocodec {

namespace {

bool IsStdin(const std::string& path)
{
    return path.empty() || path == "-";
}

} // namespace

bool StreamInput(const std::string& path, const ChunkSink& sink, std::string& error)
{
    const bool fromStdin = IsStdin(path);
    std::FILE* file = fromStdin ? stdin : std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        sink(buffer, got);
    // fread gives 0 both at the end and on an error, so ferror has to tell them apart. Chunks read
    // before an error have already reached the sink.
    const bool failed = std::ferror(file) != 0;
    // The message is built before fclose, which may change errno.
    if (failed)
        error = "cannot read " + (fromStdin ? std::string("standard input") : path) + ": "
            + std::strerror(errno);
    if (!fromStdin)
        std::fclose(file);
    return !failed;
}

bool ReadInput(const std::string& path, std::string& data, std::string& error)
{
    data.clear();
    return StreamInput(
        path, [&data](const char* chunk, size_t size) { data.append(chunk, size); }, error);
}

bool WriteOutput(const std::string& data, std::string& error)
{
    // Empty data passes, since fwrite then returns 0, which equals the size.
    const bool written = std::fwrite(data.data(), 1, data.size(), stdout) == data.size();
    // A buffered write may fail only when it is flushed, so the flush counts towards the result.
    if (!written || std::fflush(stdout) != 0) {
        error = std::string("cannot write standard output: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool ReadKeyFile(const std::string& path, std::string& key, std::string& error)
{
    if (IsStdin(path)) {
        error = "--key-file needs a file name (standard input carries the data)";
        return false;
    }
    if (!ReadInput(path, key, error))
        return false;
    if (key.empty()) {
        error = "key file " + path + " is empty";
        return false;
    }
    return true;
}

} // namespace qocodec
