package com.velmora.impt;

import java.util.concurrent.ConcurrentLinkedQueue;

/**
 * Answers of the SDKs on their way back to the runtime. An SDK posts them from
 * any thread; the host drains them on the game thread before each frame, so a
 * reply never re-enters the runtime from inside one of its own calls.
 */
public final class HostReplies {
    private static final ConcurrentLinkedQueue<Runnable> queue = new ConcurrentLinkedQueue<>();

    private HostReplies() {}

    public static void post(Runnable reply) {
        queue.add(reply);
    }

    /**
     * Runs the replies queued so far; replies they post wait for the next
     * drain. Answers how many ran.
     */
    public static int drain() {
        int due = queue.size();
        int ran = 0;
        for (; ran < due; ++ran) {
            Runnable reply = queue.poll();
            if (reply == null)
                break;
            reply.run();
        }
        return ran;
    }
}
