/*
 * Checks the reference counting of engine::Ref together with the autorelease pool and the destroy
 * hook. Probe objects report their destruction through a counter owned by the test, so it can be
 * read after the object has gone. The pool and the hook are shared by the whole process, so the
 * fixture resets them around each test.
 */
#include "engine/Ref.h"

#include "engine/AutoreleasePool.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Notes its destruction and runs `onDestroy` from its destructor.
class Probe : public engine::Ref {
public:
    // With a private constructor and a protected destructor, a Probe can only be made on the heap,
    // and the tests end it through its reference count.
    static Probe* make(int* destroyed) { return new Probe(destroyed); }
    std::function<void()> onDestroy;

protected:
    ~Probe() override
    {
        ++*m_destroyed;
        if (onDestroy)
            onDestroy();
    }

private:
    explicit Probe(int* destroyed)
        : m_destroyed(destroyed)
    {
    }
    int* m_destroyed;
};

class RefTest : public ::testing::Test {
protected:
    // Objects left in the pool by earlier code would upset the pool counts checked below.
    void SetUp() override { engine::AutoreleasePool::getInstance()->clear(); }
    void TearDown() override
    {
        // The hook goes first, so objects drained by the next line are not reported to it.
        engine::Ref::setDestroyHook(nullptr);
        engine::AutoreleasePool::getInstance()->clear();
    }
};

std::vector<engine::Ref*> s_destroyedAddresses;
size_t s_liveCountInHook = 0;

void RecordDestruction(engine::Ref* object)
{
    s_destroyedAddresses.push_back(object);
    s_liveCountInHook = engine::Ref::getLiveCount();
}

} // namespace

TEST_F(RefTest, TheLastReleaseDestroysTheObject)
{
    // Counts are compared with this starting value, since other objects may be alive in the
    // process.
    const size_t live = engine::Ref::getLiveCount();
    int destroyed = 0;
    Probe* probe = Probe::make(&destroyed);
    EXPECT_EQ(probe->getReferenceCount(), 1u);
    EXPECT_EQ(engine::Ref::getLiveCount(), live + 1);

    probe->retain();
    probe->retain();
    EXPECT_EQ(probe->getReferenceCount(), 3u);
    probe->release();
    probe->release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(probe->getReferenceCount(), 1u);

    probe->release();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(engine::Ref::getLiveCount(), live);
}

TEST_F(RefTest, TheDrainReleasesOncePerAutorelease)
{
    engine::AutoreleasePool* pool = engine::AutoreleasePool::getInstance();
    int destroyed = 0;
    Probe* once = Probe::make(&destroyed);
    Probe* twice = Probe::make(&destroyed);
    EXPECT_EQ(once->autorelease(), once);
    // `twice` holds two references and is pooled twice, so the drain takes both and destroys it.
    // With `once` that makes three entries: the pool keeps duplicates.
    twice->retain();
    twice->autorelease();
    twice->autorelease();
    EXPECT_TRUE(pool->contains(once));
    EXPECT_TRUE(pool->contains(twice));
    EXPECT_EQ(pool->getObjectCount(), 3u);
    // A reference of its own keeps `once` alive through the drain.
    once->retain();

    pool->clear();

    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(once->getReferenceCount(), 1u);
    EXPECT_FALSE(pool->contains(once));
    EXPECT_EQ(pool->getObjectCount(), 0u);
    once->release();
    EXPECT_EQ(destroyed, 2);
}

TEST_F(RefTest, ObjectsAutoreleasedDuringADrainWaitForTheNext)
{
    engine::AutoreleasePool* pool = engine::AutoreleasePool::getInstance();
    int destroyed = 0;
    Probe* outer = Probe::make(&destroyed);
    Probe* inner = Probe::make(&destroyed);
    // Runs inside the first drain, when `outer` loses its last reference. `inner` must keep its
    // one reference until the second drain.
    outer->onDestroy = [inner] { inner->autorelease(); };
    outer->autorelease();

    pool->clear();
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(pool->contains(inner));
    EXPECT_EQ(inner->getReferenceCount(), 1u);

    pool->clear();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(pool->getObjectCount(), 0u);
}

TEST_F(RefTest, TheDestroyHookSeesEachObjectBeforeItGoes)
{
    s_destroyedAddresses.clear();
    engine::Ref::setDestroyHook(&RecordDestruction);
    int destroyed = 0;
    Probe* first = Probe::make(&destroyed);
    Probe* second = Probe::make(&destroyed);
    const size_t live = engine::Ref::getLiveCount();
    // Kept for comparison only; these pointers are not followed once the objects are gone.
    engine::Ref* firstAddress = first;
    engine::Ref* secondAddress = second;

    second->release();
    EXPECT_EQ(s_destroyedAddresses, (std::vector<engine::Ref*> { secondAddress }));
    // Still counted while the hook runs: the memory has not gone yet.
    EXPECT_EQ(s_liveCountInHook, live);

    first->release();
    EXPECT_EQ(s_destroyedAddresses, (std::vector<engine::Ref*> { secondAddress, firstAddress }));

    // Without the hook the third destruction goes unrecorded: the list stays at 2 while the
    // counter reaches 3.
    engine::Ref::setDestroyHook(nullptr);
    Probe::make(&destroyed)->release();
    EXPECT_EQ(s_destroyedAddresses.size(), 2u);
    EXPECT_EQ(destroyed, 3);
}
