#pragma once
// The tracked allocator through which framework objects are created. It can
// record every live block (size, source path, line) and report the ones still
// live at teardown. All operations are safe from any thread.

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

class IQoMemery {
public:
    // Allocates `size` bytes with the system allocator; records the block while
    // leak tracking is on. Null when the system allocator fails.
    virtual void* AllocBytes(uint32_t size, const char* file, uint32_t line) = 0;
    // Releases a block from AllocBytes; null does nothing.
    virtual void DeallocBytes(void* block) = 0;
    // Blocks allocated while tracking is off are never recorded.
    virtual void EnableDumpMemeryLeak(bool enable) = 0;
    // Writes the Begin line, one line per recorded block in address order and the
    // End line; writes nothing when tracking is off or no block is recorded.
    virtual void ReportLeaks() = 0;
    virtual ~IQoMemery() { }

    // Creates the tracker with plain new (the tracker itself is never tracked)
    // and stores it process-wide; it does not look for an existing one.
    static bool CreateInstance(const char* moduleName);
    // The tracker, or null with the assertion line "s_lpQoMemery".
    static IQoMemery* GetInstance();
    // Destroys the tracker (freeing every block still recorded); none: nothing.
    static void ReleaseInstance();
};

// Runs an object's destructor without releasing its memory; null-safe.
template <class T> inline void _TDestructor(T* object)
{
    if (object)
        object->~T();
}

// Allocates and constructs a T through the tracker; null when there is no
// tracker or the allocation fails.
template <class T, class... Args> T* QoNewAt(const char* file, uint32_t line, Args&&... args)
{
    IQoMemery* memory = IQoMemery::GetInstance();
    if (!memory)
        return nullptr;
    void* block = memory->AllocBytes(sizeof(T), file, line);
    if (!block)
        return nullptr;
    return new (block) T(std::forward<Args>(args)...);
}

// Destroys an object made by QoNewAt and releases its block; null-safe. The
// block is found through the most derived object, so a base pointer works.
template <class T> void QoDelete(T* object)
{
    if (!object)
        return;
    void* block;
    if constexpr (std::is_polymorphic_v<T>)
        block = dynamic_cast<void*>(object);
    else
        block = object;
    _TDestructor(object);
    if (IQoMemery* memory = IQoMemery::GetInstance())
        memory->DeallocBytes(block);
}

// QO_NEW(Type, args...): tracked allocation recording this file and line.
#define QO_NEW(T, ...) ::QoNewAt<T>(QO_SOURCE_PATH, __LINE__, ##__VA_ARGS__)

// Allocates `size` raw bytes through the tracker; null when there is no
// tracker or the allocation fails.
inline void* QoAllocBytesAt(uint32_t size, const char* file, uint32_t line)
{
    IQoMemery* memory = IQoMemery::GetInstance();
    return memory ? memory->AllocBytes(size, file, line) : nullptr;
}

// Releases a block from QO_ALLOC_BYTES; null does nothing (and does not look
// for the tracker).
inline void QoFreeBytes(void* block)
{
    if (!block)
        return;
    if (IQoMemery* memory = IQoMemery::GetInstance())
        memory->DeallocBytes(block);
}

// QO_ALLOC_BYTES(size): a raw tracked block recording this file and line.
#define QO_ALLOC_BYTES(size) ::QoAllocBytesAt((size), QO_SOURCE_PATH, __LINE__)
