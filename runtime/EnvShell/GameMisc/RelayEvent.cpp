#include "RelayEvent.h"

#include "GameScript/QoLua.h"

CRelayEvent::~CRelayEvent()
{
    OnDestory();
}

int32_t CRelayEvent::OnRelayEvent(const QoRelayEvtArgs& rArgs)
{
    m_queue.push_back(rArgs);
    return 1;
}

int32_t CRelayEvent::OnProcess()
{
    while (!m_queue.empty()) {
        QoRelayEvtArgs args = m_queue.front();
        m_queue.pop_front();
        if (FireEvent(args) != 0)
            continue;
        DispatchDefault(args);
    }
    return 1;
}

void CRelayEvent::DispatchDefault(const QoRelayEvtArgs& rArgs)
{
    const int32_t nType = rArgs.GetEvtType();
    if (nType < RELAY_EVENT_LOGIN || nType > RELAY_EVENT_FB_SHARE_RST)
        return;
    CQoLua* lua = CQoLua::GetSingleton();
    if (!lua)
        return;
    switch (nType) {
    case RELAY_EVENT_LOGIN:
        lua->Login(rArgs.nParam1, rArgs.strParam);
        break;
    case RELAY_EVENT_LOGOUT:
        lua->Logout();
        break;
    case RELAY_EVENT_INPUT:
        lua->KeyboardInput(rArgs.nParam2);
        break;
    case RELAY_EVENT_AUTOPATCH:
        if (rArgs.nParam1 == 0)
            lua->Startup();
        else
            lua->PackageUpdateFinish();
        break;
    case RELAY_EVENT_APP_BUYED:
        lua->APPItemBuyed(rArgs.strParam);
        break;
    case RELAY_EVENT_DEVICE_TOKEN:
        lua->DeviceToken(rArgs.nParam1, rArgs.strParam);
        break;
    case RELAY_EVENT_START_INDICATOR:
        lua->StartIndicatorView();
        break;
    case RELAY_EVENT_STOP_INDICATOR:
        lua->StopIndicatorView();
        break;
    case RELAY_EVENT_SERVER_LST:
        lua->OnServerLst(rArgs.strParam);
        break;
    case RELAY_EVENT_ENTER_BACKGROUND:
        lua->OnApplicationEnterBackground();
        break;
    case RELAY_EVENT_ENTER_FOREGROUND:
        lua->OnApplicationEnterForeground();
        break;
    case RELAY_EVENT_CLOSE_CALLBOARD:
        lua->CloseCallboard();
        break;
    case RELAY_EVENT_TRANSMIT:
        lua->Transmit(rArgs.nParam1, rArgs.nParam2, rArgs.strParam);
        break;
    case RELAY_EVENT_FB_SHARE_RST:
        lua->OnFBShareRst(rArgs.strParam);
        break;
    }
}

CQoEvtSet* CRelayEvent::EventSet()
{
    if (!m_pEvtSet)
        m_pEvtSet = QO_NEW(CQoEvtSet);
    return m_pEvtSet;
}

int32_t CRelayEvent::RegisterEvent(int32_t nEventId, const QoEvtFunc& rHandler)
{
    CQoEvtSet* set = EventSet();
    return set ? set->RegisterEvent(nEventId, rHandler) : 0;
}

int32_t CRelayEvent::RegisterEvent(int32_t nEventId, QoEvtFunc* pHandler)
{
    CQoEvtSet* set = EventSet();
    return set ? set->RegisterEvent(nEventId, pHandler) : 0;
}

int32_t CRelayEvent::FireEvent(QoEvtArgs& rArgs)
{
    return m_pEvtSet ? m_pEvtSet->FireEvent(rArgs) : 0;
}

void CRelayEvent::OnDestory()
{
    QoDelete(m_pEvtSet);
    m_pEvtSet = nullptr;
}
