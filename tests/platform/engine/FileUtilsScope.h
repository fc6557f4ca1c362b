#pragma once
// The engine's file utilities are a process singleton: FileUtilsScope puts
// back the delegate and the notice switch a test changed and drops the
// notifications it left. RecordingFileDelegate answers from a map of files and
// records every call the engine makes into it.

#include "engine/FileUtils.h"
#include "engine/FileUtilsDelegate.h"
#include "engine/Notification.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

class FileUtilsScope {
public:
    FileUtilsScope()
        : m_delegate(engine::FileUtils::getInstance()->getDelegate())
        , m_popupNotify(engine::FileUtils::getInstance()->isPopupNotify())
    {
        engine::TakeNotifications();
    }
    ~FileUtilsScope()
    {
        engine::FileUtils::getInstance()->setDelegate(m_delegate);
        engine::FileUtils::getInstance()->setPopupNotify(m_popupNotify);
        engine::TakeNotifications();
    }
    FileUtilsScope(const FileUtilsScope&) = delete;
    FileUtilsScope& operator=(const FileUtilsScope&) = delete;

private:
    engine::FileUtilsDelegate* m_delegate;
    bool m_popupNotify;
};

class RecordingFileDelegate final : public engine::FileUtilsDelegate {
public:
    struct Read {
        std::string path;
        std::string mode;
    };

    std::map<std::string, std::string> files; // path -> bytes
    unsigned long missingSize = 0; // the size a failed read reports
    std::vector<Read> reads;
    std::vector<std::string> existChecks;
    int fullPathCalls = 0;

    const char* fullPathForFilename(const char* path) override
    {
        ++fullPathCalls;
        m_mapped = std::string("mapped/") + path;
        return m_mapped.c_str();
    }

    bool isFileExist(const char* path) override
    {
        existChecks.push_back(path);
        return files.count(path) != 0;
    }

    unsigned char* getFileData(const char* path, const char* mode, unsigned long* size) override
    {
        reads.push_back(Read { path, mode });
        const auto found = files.find(path);
        if (found == files.end()) {
            *size = missingSize;
            return nullptr;
        }
        unsigned char* bytes = new unsigned char[found->second.size()];
        std::memcpy(bytes, found->second.data(), found->second.size());
        *size = found->second.size();
        return bytes;
    }

private:
    std::string m_mapped;
};
