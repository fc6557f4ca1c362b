// The engine's loader threads read through the file hook at the same time:
// every read gives the whole file, whichever package or folder it lies in.

#include "AtlasFiles.h"
#include "EngineHookFixture.h"
#include "EngineHookRes.h"
#include "EngineLogRecorder.h"
#include "FileUtilsImpl.h"
#include "QoPackFixture.h"

#include <engine/FileUtils.h>
#include <string>
#include <thread>
#include <vector>

namespace {

class FileHookThreadTest : public EngineHookFixture {
protected:
    EngineHookRes m_res;
};

// Both threads start together and read the packaged texture and the patch
// file in turn; a read that mixed up the two handles' positions would give
// the wrong bytes.
TEST_F(FileHookThreadTest, TwoThreadsReadWholeFilesAtOnce)
{
    const std::string packaged = SolidPng(40, 30, 1, 2, 3);
    const std::string patched(5000, 'p');
    ASSERT_TRUE(m_res.Mount({ { "ui/a.png", packaged } }, "file,plist\n"));
    ASSERT_TRUE(WriteFiles(m_res.Patch(), { { "ui/b.bin", patched } }));
    engine::FileUtils::getInstance()->setDelegate(&CFileUtilsImpl::GetInstance());
    EngineLogRecorder log;

    const int kReads = 200;
    std::vector<int> wrong(2, 0);
    std::vector<std::thread> readers;
    for (int t = 0; t < 2; ++t) {
        readers.emplace_back([&, t] {
            for (int i = 0; i < kReads; ++i) {
                const bool first = (i + t) % 2 == 0;
                const engine::FileData data
                    = engine::FileUtils::getInstance()->getFileData(first ? "ui/a.png" : "ui/b.bin");
                const std::string& expected = first ? packaged : patched;
                if (!data
                    || std::string(reinterpret_cast<const char*>(data.bytes.get()), data.size) != expected)
                    ++wrong[t];
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(0, wrong[0]);
    EXPECT_EQ(0, wrong[1]);
    EXPECT_TRUE(log.Lines().empty());
}

} // namespace
