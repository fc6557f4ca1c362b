package com.velmora.desktop;

/** What an event of the events file needs from the launcher. */
interface HostContext {
    /** The host clock of touch times: milliseconds, monotonic. */
    long uptimeMillis();

    /** The application goes to the background: rendering stops. */
    void enterBackground();

    /** The application comes back: rendering resumes. */
    void enterForeground();
}
