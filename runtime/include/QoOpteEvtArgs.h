#pragma once
// An operate event: one touch report turned into what the scripts and the
// speed calculator see.

#include "TEvent.h"

#include <cstdint>

class QoOpteEvtArgs : public QoEvtArgs {
public:
    enum {
        OPTE_NONE = 0,
        OPTE_MOVE = 11,
        OPTE_PRESS = 12,
        OPTE_RELEASE = 13,
    };
    QoOpteEvtArgs() = default;
    explicit QoOpteEvtArgs(int32_t type)
        : QoEvtArgs(type)
    {
    }

    int32_t m_nReserved = 0; // always 0
    int32_t m_nX = 0;
    int32_t m_nY = 0;
    float m_fSpeedX = 0.0f; // pixels per millisecond, set on release
    float m_fSpeedY = 0.0f;
};
