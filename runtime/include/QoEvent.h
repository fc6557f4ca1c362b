#pragma once
// A single-handler event, offered to scripts.

#include "StringT.h"
#include "TEvent.h"

class QoEvent {
public:
    // The record scripts fire with.
    class Args : public QoEvtArgs {
    public:
        Args() = default;
        Args(int32_t type, int32_t data, const StringT& text)
            : QoEvtArgs(type)
            , nData(data)
            , strData(text)
        {
        }
        int32_t nData = 0;
        StringT strData;
    };

    QoEvent() = default;
    QoEvent(const QoEvent&) = delete;
    QoEvent& operator=(const QoEvent&) = delete;
    ~QoEvent() { QoDelete(m_pFunc); }

    // Stores a copy; refused (check line "!m_pFunc") while a handler is held.
    bool Reg(const QoEvtFunc& handler)
    {
        QO_IF_NOT_RETURN(!m_pFunc, false);
        m_pFunc = handler.Clone();
        return true;
    }

    // Takes ownership, releasing the handler held before; null is refused.
    bool Reg(QoEvtFunc* pEvtFunc)
    {
        QO_IF_NOT_RETURN(pEvtFunc, false);
        if (m_pFunc != pEvtFunc)
            QoDelete(m_pFunc);
        m_pFunc = pEvtFunc;
        return true;
    }

    // No handler: true. Otherwise the handler's answer (non-zero is true).
    bool Fire(QoEvtArgs& args) { return m_pFunc ? m_pFunc->Invoke(args) != 0 : true; }
    bool Fire()
    {
        QoEvtArgs args(0);
        return Fire(args);
    }

private:
    QoEvtFunc* m_pFunc = nullptr;
};
