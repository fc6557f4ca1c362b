"""A game-server peer for the tests: the message channel's frames over TCP.

Run with /usr/bin/python3 (standard library only):
    game_peer.py
It raises its own soft open-file limit, binds 127.0.0.1 on a port the system
picks, listens with a backlog of 1024, prints the port on its first line and
serves until it is killed or its standard input ends. Connections are
numbered 1, 2, ... in the order they are accepted.

The frame: FF FF FF FF, the size N + 4 (big-endian, 32 bits), the N payload
bytes, BPHash(payload) (big-endian; h = 0, then h = (h << 7) ^ byte for every
byte read as signed, 32 bits).

Commands, one per line on standard input; each is answered by exactly one
line on standard output, "ok ..." or "error REASON". HEX is a run of hex
digits ("-" for no bytes); C is a connection number. The send commands answer
once the bytes are queued; the peer writes them as fast as the client reads.
    wait N              once N connections were accepted: "ok N"
    wait-closed C       once the client closed C (or it was reset): "ok"
    wait-received C N   once N bytes arrived on C: "ok"
    received C          "ok HEX" of every byte that arrived on C
    echo on|off         whether frames that arrive are sent back (on at start)
    frame C HEX [K]     K (default 1) frames of that payload in one segment
    frames C HEX...     one frame per payload, all in one segment
    split C HEX         one frame written a byte at a time, 2 ms apart
    trickle C HEX       the bytes as they are, a byte at a time, 2 ms apart
    badhash C HEX       a frame whose hash field is corrupted, then the same
                        frame intact, in one segment
    size C N [K]        K frame heads with size field N (decimal or 0x...),
                        each followed by N zero bytes when N <= 4 (N = 4 is
                        an empty frame, 0-3 are too short) and by nothing
                        otherwise (0x7FFFFFF8 and 0xFFFFFFF8 are heads alone)
    burst C K           K frames whose payloads are "0", "1", ... "K-1",
                        one segment
    text C TEXT...      the words joined by blanks, then a zero byte
    raw C HEX           the bytes as they are
    garbage C N zeros|nozeros
                        N pseudo-random bytes, with zero bytes or without
                        (and never starting with FF)
    drained C           once every queued byte of C was written: "ok"
    close C             closes C after its queued bytes are written
    reset C             SO_LINGER 0, then close: the client sees a reset
    pending             a listen(0) socket holding one filler connection:
                        "ok PORT"; a connect to PORT stays pending
Waits give up after 20 s with "error timeout".
"""

import resource
import selectors
import socket
import struct
import sys
import time

BACKLOG = 1024
WAIT_LIMIT = 20.0
SPLIT_GAP = 0.002


def bphash(payload):
    h = 0
    for b in payload:
        h = ((h << 7) ^ (b - 256 if b > 127 else b)) & 0xFFFFFFFF
    return h


def frame(payload):
    return b"\xff\xff\xff\xff" + struct.pack(">I", len(payload) + 4) + payload + struct.pack(">I", bphash(payload))


def unhex(text):
    return b"" if text == "-" else bytes.fromhex(text)


def garbage(count, zeros):
    # A fixed linear congruential stream: the same bytes on every run.
    out = bytearray(count)
    x = 12345
    for i in range(count):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        b = (x >> 16) & 0xFF
        if not zeros and b == 0:
            b = 1
        out[i] = b
    if count and out[0] == 0xFF:
        out[0] = 0x7F
    return bytes(out)


class Connection:
    def __init__(self, number, sock):
        self.number = number
        self.sock = sock
        self.received = bytearray()
        self.scan = 0
        self.out = bytearray()
        self.timed = []  # (due time, bytes), in order
        self.closing = False
        self.closed = False


class Peer:
    def __init__(self):
        self.selector = selectors.DefaultSelector()
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(BACKLOG)
        self.listener.setblocking(False)
        self.selector.register(self.listener, selectors.EVENT_READ, "accept")
        self.selector.register(sys.stdin.buffer, selectors.EVENT_READ, "stdin")
        self.connections = {}
        self.accepted = 0
        self.echo = True
        self.stdin_data = b""
        self.waiting = None  # (test, deadline) of the command being answered
        self.commands = []
        self.pending_sockets = []
        self.running = True

    def reply(self, text):
        sys.stdout.write(text + "\n")
        sys.stdout.flush()

    def interest(self, conn):
        if conn.closed:
            return
        events = selectors.EVENT_READ | (selectors.EVENT_WRITE if conn.out else 0)
        self.selector.modify(conn.sock, events, conn)

    def queue(self, conn, data):
        conn.out += data
        self.interest(conn)

    def drop(self, conn, reset=False):
        if conn.closed:
            return
        if reset:
            conn.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.selector.unregister(conn.sock)
        conn.sock.close()
        conn.closed = True

    def accept(self):
        while True:
            try:
                sock, _ = self.listener.accept()
            except (BlockingIOError, InterruptedError):
                return
            sock.setblocking(False)
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            self.accepted += 1
            conn = Connection(self.accepted, sock)
            self.connections[conn.number] = conn
            self.selector.register(sock, selectors.EVENT_READ, conn)

    def read(self, conn):
        try:
            data = conn.sock.recv(65536)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            data = b""
        if not data:
            self.drop(conn)
            return
        conn.received += data
        if self.echo:
            self.echo_frames(conn)

    def echo_frames(self, conn):
        data = conn.received
        while len(data) - conn.scan >= 8 and data[conn.scan : conn.scan + 4] == b"\xff\xff\xff\xff":
            (size,) = struct.unpack(">I", data[conn.scan + 4 : conn.scan + 8])
            end = conn.scan + 8 + size
            if size < 4 or len(data) < end:
                break
            self.queue(conn, bytes(data[conn.scan : end]))
            conn.scan = end

    def write(self, conn):
        try:
            sent = conn.sock.send(conn.out)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            self.drop(conn)
            return
        del conn.out[:sent]
        if not conn.out and conn.closing:
            self.drop(conn)
            return
        self.interest(conn)

    def connection(self, word):
        conn = self.connections.get(int(word))
        if conn is None:
            raise ValueError("no connection " + word)
        return conn

    def command(self, line):
        words = line.split()
        if not words:
            return self.reply("error empty")
        name, args = words[0], words[1:]
        if name == "wait":
            count = int(args[0])
            return self.wait(lambda: self.accepted >= count, "ok %d" % count)
        if name == "wait-closed":
            conn = self.connection(args[0])
            return self.wait(lambda: conn.closed, "ok")
        if name == "wait-received":
            conn, count = self.connection(args[0]), int(args[1])
            return self.wait(lambda: len(conn.received) >= count, "ok")
        if name == "drained":
            conn = self.connection(args[0])
            return self.wait(lambda: conn.closed or (not conn.out and not conn.timed), "ok")
        if name == "received":
            conn = self.connection(args[0])
            return self.reply("ok " + (conn.received.hex() or "-"))
        if name == "echo":
            self.echo = args[0] == "on"
            return self.reply("ok")
        if name == "pending":
            return self.pending()
        conn = self.connection(args[0])
        if name == "close":
            conn.closing = True
            if not conn.out and not conn.timed:
                self.drop(conn)
            return self.reply("ok")
        if name == "reset":
            self.drop(conn, reset=True)
            return self.reply("ok")
        if name in ("split", "trickle"):
            data = frame(unhex(args[1])) if name == "split" else unhex(args[1])
            now = time.monotonic()
            conn.timed += [(now + i * SPLIT_GAP, data[i : i + 1]) for i in range(len(data))]
            return self.reply("ok")
        if name == "frame":
            count = int(args[2]) if len(args) > 2 else 1
            data = frame(unhex(args[1])) * count
        elif name == "frames":
            data = b"".join(frame(unhex(h)) for h in args[1:])
        elif name == "badhash":
            good = frame(unhex(args[1]))
            bad = bytearray(good)
            bad[-1] ^= 0x01
            data = bytes(bad) + good
        elif name == "size":
            size = int(args[1], 0)
            count = int(args[2]) if len(args) > 2 else 1
            data = (b"\xff\xff\xff\xff" + struct.pack(">I", size) + b"\x00" * (size if size <= 4 else 0)) * count
        elif name == "burst":
            data = b"".join(frame(str(i).encode()) for i in range(int(args[1])))
        elif name == "text":
            data = " ".join(args[1:]).encode() + b"\x00"
        elif name == "raw":
            data = unhex(args[1])
        elif name == "garbage":
            data = garbage(int(args[1]), args[2] == "zeros")
        else:
            return self.reply("error unknown command " + name)
        if conn.closed:
            return self.reply("error connection closed")
        self.queue(conn, data)
        return self.reply("ok")

    def pending(self):
        full = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        full.bind(("127.0.0.1", 0))
        full.listen(0)
        filler = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        filler.connect(full.getsockname())
        self.pending_sockets += [full, filler]
        return self.reply("ok %d" % full.getsockname()[1])

    def wait(self, test, answer):
        if test():
            return self.reply(answer)
        self.waiting = (test, answer, time.monotonic() + WAIT_LIMIT)
        return None

    def run_commands(self):
        while self.waiting is None and self.commands:
            line = self.commands.pop(0)
            try:
                self.command(line)
            except (ValueError, IndexError, OSError) as error:
                self.reply("error " + str(error).replace("\n", " "))

    def read_stdin(self):
        data = sys.stdin.buffer.read1(65536)
        if not data:
            self.running = False
            return
        self.stdin_data += data
        *lines, self.stdin_data = self.stdin_data.split(b"\n")
        self.commands += [line.decode("utf-8", "replace") for line in lines]

    def due_writes(self, now):
        soonest = None
        for conn in self.connections.values():
            while conn.timed and conn.timed[0][0] <= now and not conn.closed:
                self.queue(conn, conn.timed.pop(0)[1])
            if conn.timed and not conn.closed:
                due = conn.timed[0][0]
                soonest = due if soonest is None else min(soonest, due)
        return soonest

    def serve(self):
        self.reply(str(self.listener.getsockname()[1]))
        while self.running:
            now = time.monotonic()
            soonest = self.due_writes(now)
            timeout = None if soonest is None else max(0.0, soonest - now)
            if self.waiting is not None:
                left = max(0.0, self.waiting[2] - now)
                timeout = left if timeout is None else min(timeout, left)
            for key, events in self.selector.select(timeout):
                if key.data == "accept":
                    self.accept()
                elif key.data == "stdin":
                    self.read_stdin()
                else:
                    conn = key.data
                    if events & selectors.EVENT_READ and not conn.closed:
                        self.read(conn)
                    if events & selectors.EVENT_WRITE and not conn.closed:
                        self.write(conn)
            if self.waiting is not None:
                test, answer, deadline = self.waiting
                if test():
                    self.waiting = None
                    self.reply(answer)
                elif time.monotonic() >= deadline:
                    self.waiting = None
                    self.reply("error timeout")
            self.run_commands()


def main():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    want = 4096 if hard == resource.RLIM_INFINITY else min(hard, 4096)
    if soft < want:
        resource.setrlimit(resource.RLIMIT_NOFILE, (want, hard))
    Peer().serve()


if __name__ == "__main__":
    main()
