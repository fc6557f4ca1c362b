#include "ReflectSystem.h"

#include "QoUtil.h"

// The memory-event handler tells its reflect system when it goes, so the
// reflect system never unhooks a handler that someone else registered since.
class CReflectSystem::MemoryHook : public QoEvtFuncImplMemFunc<CReflectSystem> {
public:
    explicit MemoryHook(CReflectSystem* pOwner)
        : QoEvtFuncImplMemFunc<CReflectSystem>(pOwner, &CReflectSystem::OnUpdateMemory)
        , m_pOwner(pOwner)
    {
    }
    MemoryHook(const MemoryHook&) = delete;
    MemoryHook& operator=(const MemoryHook&) = delete;
    ~MemoryHook() override
    {
        if (m_pOwner->m_pMemoryHook == this)
            m_pOwner->m_pMemoryHook = nullptr;
    }

private:
    CReflectSystem* m_pOwner;
};

CReflectSystem::CReflectSystem()
{
    HookMemoryEvent();
}

CReflectSystem::~CReflectSystem()
{
    UnhookMemoryEvent();
    QoDelete(m_pEvtSet);
    m_pEvtSet = nullptr;
}

void CReflectSystem::HookMemoryEvent()
{
    CQoUtil* util = CQoUtil::GetSingleton();
    if (!util)
        return;
    MemoryHook* hook = QO_NEW(MemoryHook, this);
    if (!hook)
        return;
    m_pMemoryHook = hook;
    if (util->RegisterEvent(0, hook) == 0)
        QoDelete(hook);
}

// CQoUtil outlives the reflect system: a hook left behind would call into a
// destroyed object the next time scripts ask for the memory record.
void CReflectSystem::UnhookMemoryEvent()
{
    if (!m_pMemoryHook || !CQoUtil::HasSingleton())
        return;
    CQoUtil::GetSingleton()->RegisterEvent(0, static_cast<QoEvtFunc*>(nullptr));
}

CQoEvtSet* CReflectSystem::EventSet()
{
    if (!m_pEvtSet)
        m_pEvtSet = QO_NEW(CQoEvtSet);
    return m_pEvtSet;
}

int32_t CReflectSystem::RegisterEvent(int32_t nEventId, const QoEvtFunc& rHandler)
{
    CQoEvtSet* set = EventSet();
    return set ? set->RegisterEvent(nEventId, rHandler) : 0;
}

int32_t CReflectSystem::FireEvent(QoEvtArgs& rArgs)
{
    return m_pEvtSet ? m_pEvtSet->FireEvent(rArgs) : 0;
}

int32_t CReflectSystem::CloneEvent(CQoEvtSet& rTarget) const
{
    return m_pEvtSet ? m_pEvtSet->CloneEvent(rTarget) : 0;
}

int32_t CReflectSystem::SetEvent(const CQoEvtSet& rSource)
{
    CQoEvtSet* set = EventSet();
    return set ? rSource.CloneEvent(*set) : 0;
}

int32_t CReflectSystem::OnUpdateMemory(QoEvtArgs&)
{
    QoReflectEvtArgs args(REFLECT_EVENT_UPDATE_MEMORY);
    return FireEvent(args);
}

bool CReflectSystem::OnProcEditFoucs(QoEvtArgs&)
{
    return true;
}

bool CReflectSystem::OnProcEditChgPos(QoEvtArgs&)
{
    return true;
}
