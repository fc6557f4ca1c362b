#pragma once
// Shared ownership of a tracked object. The owner count is a separately
// allocated 32-bit integer (tracked as well); the last owner destroys both.
// Not thread-safe: owners live on one thread.

#include "IQoMemery.h"
#include "QoCheck.h"

#include <cstdint>

template <class T> class QoSharedPtr {
public:
    QoSharedPtr() = default;
    // Takes ownership of `object`, which must come from the tracked allocator.
    // When the count cannot be allocated the object is released at once.
    explicit QoSharedPtr(T* object)
    {
        if (!object)
            return;
        m_pCount = QO_NEW(int32_t, 1);
        if (m_pCount)
            m_pObject = object;
        else
            QoDelete(object);
    }
    QoSharedPtr(const QoSharedPtr& other)
        : m_pObject(other.m_pObject)
        , m_pCount(other.m_pCount)
    {
        if (m_pCount)
            ++*m_pCount;
    }
    QoSharedPtr& operator=(const QoSharedPtr& other)
    {
        QoSharedPtr copy(other);
        swap(copy);
        return *this;
    }
    virtual ~QoSharedPtr()
    {
        if (m_pCount && --*m_pCount == 0)
            destroy();
    }

    // Destroys the object and the count.
    virtual void destroy()
    {
        QoDelete(m_pObject);
        QoDelete(m_pCount);
        m_pObject = nullptr;
        m_pCount = nullptr;
    }

    virtual void swap(QoSharedPtr& other)
    {
        T* object = m_pObject;
        int32_t* count = m_pCount;
        m_pObject = other.m_pObject;
        m_pCount = other.m_pCount;
        other.m_pObject = object;
        other.m_pCount = count;
    }

    T* get() const { return m_pObject; }
    T* operator->() const { return m_pObject; }
    T& operator*() const { return *m_pObject; }
    explicit operator bool() const { return m_pObject != nullptr; }
    int32_t use_count() const { return m_pCount ? *m_pCount : 0; }

private:
    T* m_pObject = nullptr;
    int32_t* m_pCount = nullptr;
};
