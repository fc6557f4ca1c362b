#pragma once
// The hook through which a game puts its own file access under the engine's
// file utilities (FileUtils::setDelegate). The operations keep this order:
// their slots are part of the interface.

namespace engine {

class FileUtilsDelegate {
public:
    // Maps a path the engine was given to the one to open.
    virtual const char* fullPathForFilename(const char* path) = 0;
    virtual bool isFileExist(const char* path) = 0;
    // The whole file, in a block allocated with new[] that the caller owns
    // (delete[]); null on failure. `mode` is the fopen mode the engine would
    // use; `size` receives the length (and may be set even on failure).
    virtual unsigned char* getFileData(const char* path, const char* mode, unsigned long* size) = 0;

protected:
    // The engine never destroys a delegate: its installer owns it.
    ~FileUtilsDelegate() = default;
};

} // namespace engine
