#pragma once
// Event plumbing: argument records with an integer type, copyable handler
// objects (plain or member functions) and sets mapping event ids to owned
// handlers. Game thread only; sets take no lock.

#include "IQoMemery.h"
#include "QoCheck.h"

#include <cstdint>
#include <map>

// Root of the handler classes.
class Interface {
public:
    virtual ~Interface() { }
};

// Base of every event argument record.
class QoEvtArgs {
public:
    QoEvtArgs()
        : m_nEvtType(0)
    {
    }
    explicit QoEvtArgs(int32_t type)
        : m_nEvtType(type)
    {
    }
    virtual ~QoEvtArgs() { }
    virtual int32_t GetEvtType() const { return m_nEvtType; }

protected:
    int32_t m_nEvtType;
};

// The record as the kind a handler needs; null, with the event templates'
// assertion line, for a record of another kind. The check sits here so its
// line belongs to the path it is printed with.
template <class Real> Real* QoEvtArgsAs(QoEvtArgs& rArgs)
{
    Real* real = dynamic_cast<Real*>(&rArgs);
    QO_ASSERT(NULL != real);
    return real;
}

// A handler: can copy itself (through the tracker) and be invoked with a record.
class QoEvtFunc : public Interface {
public:
    ~QoEvtFunc() override { }
    // A tracked copy, or null when the allocation failed.
    virtual QoEvtFunc* Clone() const = 0;
    // Non-zero: handled / success.
    virtual int32_t Invoke(QoEvtArgs& args) = 0;
};

// Implements Clone for a concrete handler class by copying it.
template <class Derived> class QoEvtFuncImpl : public QoEvtFunc {
public:
    QoEvtFunc* Clone() const override
    {
        return QoNewAt<Derived>(QO_SOURCE_PATH, __LINE__, static_cast<const Derived&>(*this));
    }
};

// Wraps a plain function.
class QoEvtGlobalFuncObj : public QoEvtFuncImpl<QoEvtGlobalFuncObj> {
public:
    using Function = int32_t (*)(QoEvtArgs&);
    explicit QoEvtGlobalFuncObj(Function function)
        : m_pFunc(function)
    {
    }
    int32_t Invoke(QoEvtArgs& args) override { return m_pFunc ? m_pFunc(args) : 0; }

private:
    Function m_pFunc;
};

// Wraps a member function (virtual or not) of an object it does not own.
template <class Object> class QoEvtFuncImplMemFunc : public QoEvtFuncImpl<QoEvtFuncImplMemFunc<Object>> {
public:
    using Method = int32_t (Object::*)(QoEvtArgs&);
    QoEvtFuncImplMemFunc(Object* object, Method method)
        : m_pObject(object)
        , m_pMethod(method)
    {
    }
    int32_t Invoke(QoEvtArgs& args) override
    {
        return (m_pObject && m_pMethod) ? (m_pObject->*m_pMethod)(args) : 0;
    }

private:
    Object* m_pObject;
    Method m_pMethod;
};

// Event id -> owned handler (null allowed). One handler per id; registering
// again replaces. Firing is an exact lookup of the record's type.
class CQoEvtSet {
public:
    CQoEvtSet() = default;
    CQoEvtSet(const CQoEvtSet&) = delete;
    CQoEvtSet& operator=(const CQoEvtSet&) = delete;
    virtual ~CQoEvtSet() { RemoveEvent(); }

    // Registers a copy of `handler`; a copy whose allocation failed leaves an
    // empty entry. Answers the registration result.
    virtual int32_t RegisterEvent(int32_t id, const QoEvtFunc& handler)
    {
        QoEvtFunc* copy = handler.Clone();
        const int32_t result = RegisterEvent(id, copy);
        if (result == 0)
            QoDelete(copy);
        return result;
    }

    // Takes ownership of `handler`, destroying the one held for `id` before
    // (unless it is the very same object, which stays registered).
    virtual int32_t RegisterEvent(int32_t id, QoEvtFunc* handler)
    {
        auto found = m_events.find(id);
        if (found != m_events.end()) {
            if (found->second == handler)
                return 1;
            QoDelete(found->second);
            m_events.erase(found);
        }
        m_events.emplace(id, handler);
        return 1;
    }

    // Destroys every handler and empties the set.
    virtual void RemoveEvent()
    {
        for (auto& entry : m_events)
            QoDelete(entry.second);
        m_events.clear();
    }

    // The handler's answer, or 0 when no handler is registered for the type.
    virtual int32_t FireEvent(QoEvtArgs& args)
    {
        auto found = m_events.find(args.GetEvtType());
        if (found == m_events.end() || !found->second)
            return 0;
        return found->second->Invoke(args);
    }

    // Registers copies of every handler, in ascending id order, into `target`,
    // replacing its entries with the same ids; empty entries pass on as empty.
    virtual int32_t CloneEvent(CQoEvtSet& target) const
    {
        for (const auto& entry : m_events) {
            if (entry.second)
                target.RegisterEvent(entry.first, static_cast<const QoEvtFunc&>(*entry.second));
            else
                target.RegisterEvent(entry.first, static_cast<QoEvtFunc*>(nullptr));
        }
        return 1;
    }

    size_t Size() const { return m_events.size(); }

private:
    std::map<int32_t, QoEvtFunc*> m_events;
};
