package com.velmora.impt;

/** The runtime's analytics calls, handed to the installed {@link AnalyticsSdk}. Game thread. */
public final class UMengAgent {
    private static volatile AnalyticsSdk sdk = new SimulatedSdk();

    private UMengAgent() {}

    /** Replaces the SDK the calls go to; null is refused. */
    public static void setSdk(AnalyticsSdk replacement) {
        if (replacement == null)
            throw new IllegalArgumentException("no SDK");
        sdk = replacement;
    }

    public static AnalyticsSdk getSdk() {
        return sdk;
    }

    public static void onEvent(String eventId) {
        sdk.onEvent(eventId);
    }

    public static void onEvent(String eventId, String label) {
        sdk.onEvent(eventId, label);
    }

    public static void onEventBegin(String eventId) {
        sdk.onEventBegin(eventId);
    }

    public static void onEventEnd(String eventId) {
        sdk.onEventEnd(eventId);
    }

    public static void onEventDuration(String eventId, long milliseconds) {
        sdk.onEventDuration(eventId, milliseconds);
    }

    public static void onEventDuration(String eventId, String label, long milliseconds) {
        sdk.onEventDuration(eventId, label, milliseconds);
    }

    public static void onKVEventBegin(String eventId, String key, String value) {
        sdk.onKVEventBegin(eventId, key, value);
    }

    public static void onKVEventEnd(String eventId, String key) {
        sdk.onKVEventEnd(eventId, key);
    }
}
