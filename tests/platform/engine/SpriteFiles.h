#pragma once
// What the sprite tests share: a file delegate over a temporary folder that
// counts the reads of each path, PNGs and atlas property lists written there,
// and a fixture that puts the engine's process-wide state back afterwards (the
// file delegate, the sprite create delegate, the director).

#include "TempDir.h"
#include "engine/FileUtilsDelegate.h"
#include "engine/SpriteCreateDelegate.h"

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <string>

// Answers the engine's paths relative to `root`, reading the files on disk.
class FolderFiles final : public engine::FileUtilsDelegate {
public:
    explicit FolderFiles(std::string root);

    const char* fullPathForFilename(const char* path) override { return path; }
    bool isFileExist(const char* path) override;
    unsigned char* getFileData(const char* path, const char* mode, unsigned long* size) override;

    // Whole-file reads asked for `path` (found or not).
    int Reads(const std::string& path) const;
    const std::map<std::string, int>& AllReads() const { return m_reads; }

private:
    std::string m_root;
    std::map<std::string, int> m_reads;
};

// The bytes of a width x height RGBA PNG (each pixel a different colour).
std::string PngBytes(uint32_t width, uint32_t height);

// One entry of an atlas's frames dict, each value given as the plist text
// inside its element; `rotated` is the whole element ("<true/>").
std::string FrameEntry(const std::string& name, const std::string& frame, const std::string& rotated,
    const std::string& offset, const std::string& sourceSize);
// An atlas with those frames (FrameEntry texts, back to back) and that texture.
std::string AtlasText(const std::string& frames, const std::string& texture);

class SpriteFixture : public ::testing::Test {
protected:
    SpriteFixture();
    ~SpriteFixture() override;

    // Writes `text` to the folder's `path`, making its folders.
    void Write(const std::string& path, const std::string& text);

    TempDir m_dir;
    FolderFiles m_files;
    size_t m_liveAtStart;

private:
    engine::FileUtilsDelegate* m_previousFiles;
    engine::SpriteCreateDelegate* m_previousCreate;
};
