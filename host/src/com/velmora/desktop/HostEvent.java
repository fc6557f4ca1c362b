package com.velmora.desktop;

/** One event of the events file, delivered on the game thread. */
interface HostEvent {
    void deliver(HostContext host);
}
