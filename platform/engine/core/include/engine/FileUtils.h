#pragma once
// The engine's file utilities: every file the engine reads (textures, property
// lists) comes through getFileData. With a delegate installed the delegate
// answers; without one the file is read through the file access layer
// (QoFOpen), so packages and the patch folder apply either way.
// getFileData and isFileExist are safe from any thread (the engine's loader
// threads read); setting the delegate is not: do it before threads read.

#include "engine/FileUtilsDelegate.h"

#include <memory>
#include <string>

namespace engine {

// A whole file: a new[] block and its length.
struct FileData {
    std::unique_ptr<unsigned char[]> bytes;
    unsigned long size = 0;
    explicit operator bool() const { return bytes != nullptr; }
};

class FileUtils {
public:
    static FileUtils* getInstance();

    // Null removes the delegate. Not owned.
    void setDelegate(FileUtilsDelegate* delegate) { m_delegate = delegate; }
    FileUtilsDelegate* getDelegate() const { return m_delegate; }

    // Whether a failed read without a delegate shows a notification (on by
    // default; the game's launch turns it off).
    void setPopupNotify(bool notify) { m_popupNotify = notify; }
    bool isPopupNotify() const { return m_popupNotify; }

    // The delegate's answer; true without a delegate.
    bool isFileExist(const std::string& path) const;
    // The path unchanged: resolving paths is the file access layer's job.
    std::string fullPathForFilename(const std::string& path) const;
    // `filename` in the folder of `relativeFile` ("ui/atlas.plist", "a.png" ->
    // "ui/a.png"); `filename` alone when `relativeFile` has no folder.
    std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile) const;

    // The whole file as a new[] block the caller owns, or null. `size` gets
    // the length (it may be set on failure too). A failed read without a
    // delegate shows the notification "Notification" / "Get data from
    // file(<path>) failed!" unless notices are off.
    unsigned char* getFileData(const char* path, const char* mode, unsigned long* size);
    // The same read, owned.
    FileData getFileData(const std::string& path);

private:
    FileUtils() = default;

    FileUtilsDelegate* m_delegate = nullptr;
    bool m_popupNotify = true;
};

} // namespace engine
