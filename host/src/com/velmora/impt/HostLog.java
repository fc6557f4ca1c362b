package com.velmora.impt;

/**
 * The host's lines on standard output: "host: name(arg, arg)". Texts come from
 * scripts and the outside, so control characters are shown escaped and can
 * never start a line of their own.
 */
public final class HostLog {
    private HostLog() {}

    public static void call(String name, Object... args) {
        StringBuilder line = new StringBuilder("host: ").append(name).append('(');
        for (int i = 0; i < args.length; ++i) {
            if (i > 0)
                line.append(", ");
            line.append(args[i]);
        }
        line.append(')');
        print(line.toString());
    }

    public static void print(String text) {
        System.out.println(escape(text));
    }

    static String escape(String text) {
        StringBuilder out = new StringBuilder(text.length());
        for (int i = 0; i < text.length(); ++i) {
            char c = text.charAt(i);
            if (c == '\n')
                out.append("\\n");
            else if (c == '\r')
                out.append("\\r");
            else if (c == '\t')
                out.append("\\t");
            else if (c < 0x20 || c == 0x7f || c == '\u2028' || c == '\u2029')
                out.append(String.format("\\u%04x", (int) c));
            else
                out.append(c);
        }
        return out.toString();
    }
}
