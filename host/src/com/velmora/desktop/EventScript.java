package com.velmora.desktop;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/** The events of an events file, in frame order (file order within a frame). */
final class EventScript {
    static final String FORMAT = String.join("\n",
            "Events file (UTF-8): one event a line, \"frame N EVENT ARGS\"; blank lines and",
            "lines starting with # are skipped. An event of frame N is delivered just before",
            "the N-th host frame (N from 1), after the SDK's queued answers. TEXT is the rest",
            "of the line and may be empty.",
            "  touch down|up|move|ACTION X Y     OnTouchEvent (ACTION: the platform's code)",
            "  tap X Y | doubletap X Y | longpress X Y   OnSingleTap / OnDoubleTap / OnLongPress",
            "  scale X Y FACTOR                  OnScale",
            "  fling X1 Y1 X2 Y2 VX VY           OnFling",
            "  login CODE TEXT                   OnLogin",
            "  logout                            OnLogout",
            "  keyboard show|hide VALUE          OnKeyboardShow",
            "  autopatch RESULT                  OnAutoPatch",
            "  pay TEXT                          OnPay",
            "  indicator start|stop              StartIndicatorView / StopIndicatorView",
            "  serverlist TEXT                   OnServerLst",
            "  closecallboard                    CloseCallboard",
            "  transmit A B TEXT                 Transmit",
            "  fbshare TEXT                      OnFBShareRst",
            "  network STATUS DETAIL             OnNetworkStatusChanged",
            "  memorylow                         OnMemoryLow",
            "  sdkstatus NAME STATUS             SetSdkFuncStatus",
            "  meminfo AVAILABLE USED CPU        OnProcUpdateMemroyInfo",
            "  input TEXT                        OnInputString",
            "  alphaformat TOTAL_MB FREE_MB      SetDefaultAlphaPixelFormat",
            "  log TEXT                          LogMsg",
            "  background | foreground           the renderer's pause / resume; no frames",
            "                                    are rendered in the background");

    static final class Entry {
        final int frame;
        final String text;
        final HostEvent event;

        Entry(int frame, String text, HostEvent event) {
            this.frame = frame;
            this.text = text;
            this.event = event;
        }
    }

    private final List<Entry> entries;
    private int next;

    private EventScript(List<Entry> entries) {
        this.entries = entries;
    }

    static EventScript empty() {
        return new EventScript(new ArrayList<>());
    }

    /** Reads the file; a bad line throws with "FILE:LINE: reason". */
    static EventScript read(Path file) throws IOException {
        List<String> lines = Files.readAllLines(file, StandardCharsets.UTF_8);
        List<Entry> entries = new ArrayList<>();
        Events events = new Events();
        for (int i = 0; i < lines.size(); ++i) {
            String line = lines.get(i).strip();
            if (line.isEmpty() || line.startsWith("#"))
                continue;
            try {
                entries.add(parse(events, line));
            } catch (IllegalArgumentException e) {
                throw new IllegalArgumentException(file + ":" + (i + 1) + ": " + e.getMessage());
            }
        }
        // A stable sort keeps the file's order within a frame.
        entries.sort((a, b) -> Integer.compare(a.frame, b.frame));
        return new EventScript(entries);
    }

    /** The events of the given frame; frames are asked in increasing order. */
    List<Entry> dueAt(int frame) {
        if (next >= entries.size() || entries.get(next).frame > frame)
            return Collections.emptyList();
        List<Entry> due = new ArrayList<>();
        while (next < entries.size() && entries.get(next).frame <= frame)
            due.add(entries.get(next++));
        return due;
    }

    /** Events left undelivered. */
    int remaining() {
        return entries.size() - next;
    }

    private static Entry parse(Events events, String text) {
        EventLine line = new EventLine(text);
        if (!line.word().equals("frame"))
            throw new IllegalArgumentException("a line starts with \"frame N\"");
        int frame = line.integer();
        if (frame < 1)
            throw new IllegalArgumentException("frames count from 1");
        String description = line.remainder();
        HostEvent event = events.parse(line.word(), line);
        line.end();
        return new Entry(frame, description, event);
    }
}
