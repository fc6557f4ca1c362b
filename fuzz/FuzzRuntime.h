#pragma once
// What every fuzz target sets up once: the memory tracker the runtime allocates
// through, and a silent platform log (damaged input is logged, and the lines
// would drown the fuzzer's own output).

#include "IQoMemery.h"

#include <android/log_capture.h>

inline void QoFuzzStartRuntime()
{
    IQoMemery::CreateInstance("Fuzz");
    AndroidLogSetCapture([](int, const char*, const char*, void*) {}, nullptr, true);
}
