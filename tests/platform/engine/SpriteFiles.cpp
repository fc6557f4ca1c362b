/*
 * Gives the sprite tests files to load and a fixture to load them in. FolderFiles serves the
 * engine's reads from a folder on disk and counts them, the text helpers build PNG bytes and atlas
 * property lists, and SpriteFixture writes these to its temporary folder. The fixture installs its
 * delegate on construction and puts the earlier ones back on destruction.
 */
#include "SpriteFiles.h"

#include "PngWriter.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Ref.h"
#include "engine/Sprite.h"

#include <cstring>
#include <filesystem>
#include <vector>

FolderFiles::FolderFiles(std::string root)
    : m_root(std::move(root))
{
}

// Root and path are joined as they are, so one of them must bring the separator. A folder does not
// count as a file.
bool FolderFiles::isFileExist(const char* path)
{
    return std::filesystem::is_regular_file(m_root + path);
}

unsigned char* FolderFiles::getFileData(const char* path, const char*, unsigned long* size)
{
    ++m_reads[path];
    *size = 0;
    if (!isFileExist(path))
        return nullptr;
    const std::string text = ReadFileText(m_root + path);
    // The caller receives this new[] array; no pointer to it is kept here. The spare byte is not
    // set and not counted in the size, and an empty file gives a buffer with size 0, unlike the
    // null for a missing one.
    unsigned char* bytes = new unsigned char[text.size() + 1];
    std::memcpy(bytes, text.data(), text.size());
    *size = static_cast<unsigned long>(text.size());
    return bytes;
}

int FolderFiles::Reads(const std::string& path) const
{
    const auto found = m_reads.find(path);
    return found == m_reads.end() ? 0 : found->second;
}

std::string PngBytes(uint32_t width, uint32_t height)
{
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t n = 0; n < rgba.size(); ++n)
        rgba[n] = static_cast<unsigned char>(n * 7);
    std::vector<unsigned char> png;
    std::string error;
    EXPECT_TRUE(qotool::WriteRgbaPng(width, height, rgba.data(), png, error)) << error;
    return std::string(png.begin(), png.end());
}

// The values go into the XML unescaped, so they must already be valid plist text.
std::string FrameEntry(const std::string& name, const std::string& frame, const std::string& rotated,
    const std::string& offset, const std::string& sourceSize)
{
    return "<key>" + name + "</key><dict>\n  <key>frame</key><string>" + frame
        + "</string>\n  <key>rotated</key>" + rotated + "\n  <key>offset</key><string>" + offset
        + "</string>\n  <key>sourceSize</key><string>" + sourceSize + "</string>\n</dict>\n";
}

std::string AtlasText(const std::string& frames, const std::string& texture)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
           "version=\"1.0\"><dict>\n<key>frames</key><dict>\n"
        + frames + "</dict>\n<key>metadata</key><dict><key>textureFileName</key><string>" + texture
        + "</string></dict>\n</dict></plist>\n";
}

// The initialisers save the earlier delegates before the body replaces the file delegate.
SpriteFixture::SpriteFixture()
    : m_files(m_dir.Path())
    , m_liveAtStart(engine::Ref::getLiveCount())
    , m_previousFiles(engine::FileUtils::getInstance()->getDelegate())
    , m_previousCreate(engine::Sprite::getCreateDelegate())
{
    engine::FileUtils::getInstance()->setDelegate(&m_files);
}

SpriteFixture::~SpriteFixture()
{
    // The director goes while the test's delegates are still in place. The file delegate must be
    // put back in this body, since m_files is destroyed right after it.
    if (engine::Director::hasInstance())
        engine::Director::destroyInstance();
    engine::Sprite::setCreateDelegate(m_previousCreate);
    engine::FileUtils::getInstance()->setDelegate(m_previousFiles);
}

void SpriteFixture::Write(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(m_dir / path).parent_path());
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(WriteFileText(m_dir / path, text)) << path;
}
