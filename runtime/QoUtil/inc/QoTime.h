#pragma once
// The shared millisecond clock of frames, touches, movements, HTTP timing and
// salted keys, and the seam through which tests replace it.

#include <cstdint>

// Milliseconds since the library was loaded (wraps after about 49.7 days).
// Safe from any thread.
uint32_t TimeGetTime();

// Test seam: replaces the clock behind TimeGetTime; null restores the real one.
// Safe from any thread: a reader sees either the old source or the new one.
using QoTimeSource = uint32_t (*)();
void QoSetTimeSource(QoTimeSource source);
