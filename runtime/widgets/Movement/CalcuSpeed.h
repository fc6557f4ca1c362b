#pragma once
// Release velocity of a drag, from the last touch samples. The environment
// root feeds it every operate event. Game thread only.

#include <cstdint>
#include <vector>

class QoOpteEvtArgs;

class CCalcuSpeed {
public:
    struct TackData {
        int32_t x = 0;
        int32_t y = 0;
        uint32_t time = 0; // milliseconds (TimeGetTime scale)
    };

    // Press: forgets the samples. Move: keeps at most the last two, then adds
    // this one. Release: adds this one and writes pixels per millisecond from
    // the oldest to the newest sample into the event's speeds (when they differ
    // in place and time), then forgets the samples. Other types: nothing.
    void CalcuInitSpeed(QoOpteEvtArgs& rArgs, uint32_t dwTime);

private:
    std::vector<TackData> m_vecTack;
};
