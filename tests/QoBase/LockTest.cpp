/*
 * Checks that CQoLock and its scope guard keep the hold count and the pthread mutex in step
 * through normal scope exit, an exception, contention and destruction. The testing thread reads
 * the count, while a second thread tries the mutex itself.
 */
#include "QoLock.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <new>
#include <pthread.h>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

// Whether another thread finds the lock's mutex free.
bool FreeForOthers(CQoLock& lock)
{
    int result = -1;
    // The probe needs its own thread: a recursive mutex would let its owner in again and so look
    // free.
    std::thread other([&] {
        result = pthread_mutex_trylock(lock.GetMutex());
        if (result == 0)
            pthread_mutex_unlock(lock.GetMutex());
    });
    // After the join, result can be read without a race.
    other.join();
    EXPECT_TRUE(result == 0 || result == EBUSY) << result;
    return result == 0;
}

} // namespace

TEST(Lock, GuardCountsItsHold)
{
    CQoLock lock;
    EXPECT_EQ(lock.GetHoldCount(), 0);
    EXPECT_TRUE(FreeForOthers(lock));
    {
        CQoLockGuard hold(lock);
        EXPECT_EQ(lock.GetHoldCount(), 1);
        EXPECT_FALSE(FreeForOthers(lock));
    }
    EXPECT_EQ(lock.GetHoldCount(), 0);
    EXPECT_TRUE(FreeForOthers(lock));
}

TEST(Lock, GuardUnlocksWhenAnExceptionLeavesTheScope)
{
    CQoLock lock;
    try {
        CQoLockGuard hold(lock);
        throw std::runtime_error("leave");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(lock.GetHoldCount(), 0);
    EXPECT_TRUE(FreeForOthers(lock));
}

TEST(Lock, KeepsIncrementsExactAcrossThreads)
{
    CQoLock lock;
    long total = 0;
    std::vector<std::thread> threads;
    // Four threads of 20000 increments must give 80000; a lost update would leave less.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                CQoLockGuard hold(lock);
                ++total;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(total, 80000);
    EXPECT_EQ(lock.GetHoldCount(), 0);
}

TEST(Lock, DestructorReleasesHoldsStillCounted)
{
    // Destroying a held mutex is what the thread sanitizer build would report.
    std::aligned_storage_t<sizeof(CQoLock), alignof(CQoLock)> storage;
    CQoLock* lock = new (&storage) CQoLock();
    lock->Lock();
    EXPECT_EQ(lock->GetHoldCount(), 1);
    // Placement new needs this explicit destructor call, made while the count is still 1.
    lock->~CQoLock();
}
