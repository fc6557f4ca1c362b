#pragma once
// Whole-input reads and binary-safe writes for the codec tool. Failures come
// back as false with a one-line reason in `error`.

#include <cstddef>
#include <functional>
#include <string>

namespace qocodec {

using ChunkSink = std::function<void(const char* chunk, size_t size)>;

// Feeds `path` to `sink` in chunks; standard input when `path` is empty or "-".
bool StreamInput(const std::string& path, const ChunkSink& sink, std::string& error);

// Reads all of `path` (or standard input, as above).
bool ReadInput(const std::string& path, std::string& data, std::string& error);

// Writes `data` to standard output and flushes it.
bool WriteOutput(const std::string& data, std::string& error);

// Reads a key file: its bytes, exactly as stored, are the key. An empty file
// is refused, since it would mean an all-zero key.
bool ReadKeyFile(const std::string& path, std::string& key, std::string& error);

} // namespace qocodec
