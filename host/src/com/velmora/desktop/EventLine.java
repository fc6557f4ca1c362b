package com.velmora.desktop;

/** Reads the words of one events-file line; every failure throws with its reason. */
final class EventLine {
    private final String text;
    private int at;

    EventLine(String text) {
        this.text = text;
    }

    boolean atEnd() {
        skipSpace();
        return at >= text.length();
    }

    String word() {
        skipSpace();
        int start = at;
        while (at < text.length() && !Character.isWhitespace(text.charAt(at)))
            ++at;
        if (start == at)
            throw new IllegalArgumentException("missing value");
        return text.substring(start, at);
    }

    int integer() {
        String word = word();
        try {
            return Integer.parseInt(word);
        } catch (NumberFormatException e) {
            throw new IllegalArgumentException("not an integer: " + word);
        }
    }

    float number() {
        String word = word();
        float value;
        try {
            value = Float.parseFloat(word);
        } catch (NumberFormatException e) {
            value = Float.NaN;
        }
        if (!Float.isFinite(value))
            throw new IllegalArgumentException("not a number: " + word);
        return value;
    }

    /** What is left of the line from the next word on, without reading it. */
    String remainder() {
        skipSpace();
        return text.substring(at);
    }

    /** The rest of the line after the separating blanks, as the event's text (may be empty). */
    String rest() {
        skipSpace();
        String rest = text.substring(at);
        at = text.length();
        return rest;
    }

    void end() {
        if (!atEnd())
            throw new IllegalArgumentException("unexpected " + text.substring(at));
    }

    private void skipSpace() {
        while (at < text.length() && Character.isWhitespace(text.charAt(at)))
            ++at;
    }
}
