#pragma once
// Base of every framework manager: one process-wide instance per type, created
// through the tracked allocator. All singletons record this header's path and
// the line of its allocation.

#include "IQoMemery.h"
#include "QoCheck.h"

// The accessor's assertion line, also written by callers that find a manager
// missing through other means (the engine log hook without a script host).
inline void TSingletonLogMissing()
{
    WriteLog("*ASSERT(s_singleton) in %d line of %s*", __LINE__, QO_SOURCE_PATH);
}

template <class T> class TSingleton {
public:
    // Allocates and constructs the instance. An instance that already exists is
    // kept (assertion line) and creation answers false; so does a failed
    // allocation, which leaves the pointer clear.
    static bool CreateSingleton()
    {
        if (s_singleton) {
            WriteLog("*ASSERT(!s_singleton) in %d line of %s*", __LINE__, QO_SOURCE_PATH);
            return false;
        }
        IQoMemery* memory = IQoMemery::GetInstance();
        void* block = memory ? memory->AllocBytes(sizeof(T), QO_SOURCE_PATH, __LINE__) : nullptr;
        if (!block) {
            s_singleton = nullptr;
            return false;
        }
        s_singleton = new (block) T();
        return true;
    }

    // The instance, or null with the assertion line "s_singleton".
    static T* GetSingleton()
    {
        if (!s_singleton)
            TSingletonLogMissing();
        return s_singleton;
    }

    // Whether the instance exists, without a log line.
    static bool HasSingleton() { return s_singleton != nullptr; }

    // Destroys the instance, releases its memory, then clears the pointer (the
    // destructor may still reach the instance). None: nothing.
    static void ReleaseSingleton()
    {
        if (!s_singleton)
            return;
        T* instance = s_singleton;
        void* block = static_cast<void*>(instance);
        _TDestructor(instance);
        if (IQoMemery* memory = IQoMemery::GetInstance())
            memory->DeallocBytes(block);
        s_singleton = nullptr;
    }

protected:
    TSingleton() = default;
    ~TSingleton() = default;

private:
    static inline T* s_singleton = nullptr;
};
