/*
 * Lets two threads read the same files through the file utilities singleton at once, one in map
 * order and one in reverse, and compares each result with the expected bytes. The threads only
 * count mismatches; the main thread checks the totals after joining both. Each round also reads a
 * missing file, which shows whether notifications raised by both threads are all kept.
 */
#include "FileUtilsScope.h"
#include "MountedRes.h"
#include "QoPackFixture.h"
#include "engine/FileUtils.h"
#include "engine/Notification.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Pattern(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * seed + i / 97);
    return bytes;
}

// What one loader thread does: every file many times, each read checked
// against its bytes, plus a missing file whose failure is noted.
size_t ReadMany(const PackagedFiles& expected, int rounds, bool reversed)
{
    size_t wrong = 0;
    std::vector<const PackagedFiles::value_type*> order;
    for (const auto& file : expected)
        order.push_back(&file);
    if (reversed)
        order.assign(order.rbegin(), order.rend());
    for (int round = 0; round < rounds; ++round) {
        for (const auto* file : order) {
            const engine::FileData data = engine::FileUtils::getInstance()->getFileData(file->first);
            const std::string got = data
                ? std::string(reinterpret_cast<const char*>(data.bytes.get()), data.size)
                : std::string("<null>");
            wrong += got != file->second;
        }
        // This read must fail, so getting data adds one to the count. Each failure also leaves the
        // notification counted at the end.
        wrong += static_cast<bool>(
            engine::FileUtils::getInstance()->getFileData(std::string("ui/missing.png")));
    }
    return wrong;
}

TEST(FileUtilsThreads, TwoThreadsReadPackagedFilesAtOnce)
{
    FileUtilsScope scope;
    PackagedFiles packaged;
    // Sizes run from 1000 to 101000 bytes and seeds from 3 to 13, so bytes handed over from
    // another file do not match.
    for (unsigned i = 0; i < 6; ++i)
        packaged["ui/file" + std::to_string(i) + ".bin"] = Pattern(1000 + i * 20000, 3 + i * 2);
    packaged["ui/small.txt"] = "small";
    MountedRes res;
    ASSERT_TRUE(res.Mount("ui.pak", packaged));
    // One of them is read from the patch folder instead.
    packaged["ui/small.txt"] = "patched small";
    ASSERT_TRUE(WriteFiles(res.Patch(), { { "ui/small.txt", "patched small" } }));

    const int rounds = 150;
    // Each thread writes its own element, and both are read after the joins, so no lock is needed.
    size_t wrong[2] = {};
    std::thread first([&] { wrong[0] = ReadMany(packaged, rounds, false); });
    std::thread second([&] { wrong[1] = ReadMany(packaged, rounds, true); });
    first.join();
    second.join();

    EXPECT_EQ(wrong[0], 0u);
    EXPECT_EQ(wrong[1], 0u);
    const std::vector<engine::Notification> shown = engine::TakeNotifications();
    // One missing file per round and thread: 2 x 150 = 300 notifications, with none lost or
    // doubled.
    ASSERT_EQ(shown.size(), 2u * rounds);
    for (const engine::Notification& notification : shown)
        EXPECT_EQ(notification.message, "Get data from file(ui/missing.png) failed!");
}

} // namespace
