#pragma once
// The engine's file hook: every file the engine reads (textures, property
// lists) comes through the file access layer, so the patch folder and the
// packages apply to it. Holds no data; safe from any thread, as the file
// access layer is (the engine's loader threads read through it).

#include <engine/FileUtilsDelegate.h>

class CFileUtilsImpl final : public engine::FileUtilsDelegate {
public:
    // The one instance; it lives as long as the process.
    static CFileUtilsImpl& GetInstance();

    // `path` itself: the file access layer resolves paths.
    const char* fullPathForFilename(const char* path) override;
    // Whether the file exists as a loose file or in its package (false for null).
    bool isFileExist(const char* path) override;
    // The whole file in a new[] block the caller owns, or null with the engine
    // log line "Failed to load file '<path>'." when it is missing, empty,
    // longer than one read can report (INT_MAX bytes), cannot be allocated,
    // or reads short or with an error. `size` (may be null) gets the length
    // the file claims, 0 when it could not be opened. `mode` is not used: the
    // file layer reads bytes as they are.
    unsigned char* getFileData(const char* path, const char* mode, unsigned long* size) override;
};
