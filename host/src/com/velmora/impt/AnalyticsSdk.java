package com.velmora.impt;

/** The analytics SDK behind {@link UMengAgent}; called on the game thread. */
public interface AnalyticsSdk {
    void onEvent(String eventId);

    void onEvent(String eventId, String label);

    void onEventBegin(String eventId);

    void onEventEnd(String eventId);

    void onEventDuration(String eventId, long milliseconds);

    void onEventDuration(String eventId, String label, long milliseconds);

    void onKVEventBegin(String eventId, String key, String value);

    void onKVEventEnd(String eventId, String key);
}
