"""An HTTP peer for the tests, behaving in one chosen way.

Run with /usr/bin/python3 (standard library only):
    http_peer.py RECORD_DIR MODE ARGS...
It binds 127.0.0.1 on a port the system picks, prints the port on its first
line and serves until it is killed. Every request it reads whole (the header
block and a Content-Length body) is written, raw, to RECORD_DIR/N (N counting
from 1) before the answer's first byte is sent. Modes:
    raw FILE [--split] [--keep-open]
        answers FILE's bytes (one write, or one write per byte with --split),
        then closes (or waits for the client to close with --keep-open)
    chunked CHUNK...
        200 with a chunked body of the given chunks and the last chunk, the
        body written one byte per write
    no-reason STATUS BODY
        "HTTP/1.1 STATUS" without a reason phrase, BODY, then closes
    cookies VALUE...
        200 with one Set-Cookie line per VALUE and an empty body
    silent
        accepts, never reads, never answers
    close-mid-body LENGTH SENT [--reset]
        announces LENGTH bytes of the pattern, sends SENT, then closes (resets
        with --reset)
    reset-mid-request COUNT
        reads COUNT bytes of the request, records them and resets (its small
        receive buffer keeps a large request from being all sent before)
    slow LENGTH PIECE DELAY_MS
        LENGTH bytes of the pattern in pieces of PIECE bytes, DELAY_MS between
    file PATH [--cut-after COUNT]
        serves PATH: 200, 206 for "Range: bytes=N-", 416 past the end; with
        --cut-after, every connection is closed after COUNT body bytes
    gated COUNT
        answers nothing until COUNT connections were accepted, then answers
        each request with its target as the body and closes
The pattern's byte i is i % 251.
"""

import os
import re
import selectors
import socket
import struct
import sys
import threading
import time

BACKLOG = 512


def pattern(start, end):
    return bytes(i % 251 for i in range(start, end))


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        self.lock = threading.Lock()

    def record(self, data):
        # Numbered and written under the lock: file N exists once N-1 does.
        with self.lock:
            self.count += 1
            path = os.path.join(self.folder, str(self.count))
            with open(path + ".part", "wb") as f:
                f.write(data)
            os.rename(path + ".part", path)


def request_end(data):
    """The length of the whole first request in data, or None while it is incomplete."""
    head_end = data.find(b"\r\n\r\n")
    if head_end < 0:
        return None
    head_end += 4
    match = re.search(rb"\r\ncontent-length:[ \t]*(\d+)", data[:head_end], re.IGNORECASE)
    end = head_end + (int(match.group(1)) if match else 0)
    return end if len(data) >= end else None


def read_request(conn, pending):
    """(request, rest) for the next request on conn; request is None at end of stream."""
    while True:
        end = request_end(pending)
        if end is not None:
            return pending[:end], pending[end:]
        try:
            got = conn.recv(65536)
        except OSError:
            return None, b""
        if not got:
            return None, b""
        pending += got


def reset(conn):
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    conn.close()


def answer(status, headers, body):
    lines = ["HTTP/1.1 %s" % status] + headers + ["Content-Length: %d" % len(body), "", ""]
    return "\r\n".join(lines).encode() + body


def request_range(request):
    match = re.search(rb"\r\nrange:[ \t]*bytes=(\d+)-", request, re.IGNORECASE)
    return int(match.group(1)) if match else None


def request_target(request):
    line = request.split(b"\r\n", 1)[0].split(b" ")
    return line[1] if len(line) > 1 else b""


def serve_requests(conn, recorder, respond):
    """Reads requests one after another; respond(request) sends the answer and
    says whether the connection stays open."""
    pending = b""
    while True:
        request, pending = read_request(conn, pending)
        if request is None:
            return
        recorder.record(request)
        if not respond(request):
            return


def mode_raw(args, recorder, conn):
    with open(args[0], "rb") as f:
        data = f.read()
    split = "--split" in args[1:]
    keep_open = "--keep-open" in args[1:]

    def respond(_):
        if split:
            for i in range(len(data)):
                conn.sendall(data[i:i + 1])
        else:
            conn.sendall(data)
        return keep_open

    serve_requests(conn, recorder, respond)


def mode_chunked(args, recorder, conn):
    body = b"".join(b"%x\r\n%s\r\n" % (len(c), c) for c in map(os.fsencode, args)) + b"0\r\n\r\n"

    def respond(_):
        conn.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")
        for i in range(len(body)):
            conn.sendall(body[i:i + 1])
        return True

    serve_requests(conn, recorder, respond)


def mode_no_reason(args, recorder, conn):
    def respond(_):
        conn.sendall(b"HTTP/1.1 " + os.fsencode(args[0]) + b"\r\n\r\n" + os.fsencode(args[1]))
        return False

    serve_requests(conn, recorder, respond)


def mode_cookies(args, recorder, conn):
    def respond(_):
        conn.sendall(answer("200 OK", ["Set-Cookie: " + value for value in args], b""))
        return True

    serve_requests(conn, recorder, respond)


def mode_close_mid_body(args, recorder, conn):
    length, sent = int(args[0]), int(args[1])

    def respond(_):
        head = b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % length
        conn.sendall(head + pattern(0, sent))
        if "--reset" in args[2:]:
            reset(conn)
        return False

    serve_requests(conn, recorder, respond)


def mode_reset_mid_request(args, recorder, conn):
    count = int(args[0])
    data = b""
    while len(data) < count:
        got = conn.recv(min(65536, count - len(data)))
        if not got:
            break
        data += got
    recorder.record(data)
    reset(conn)


def mode_slow(args, recorder, conn):
    length, piece, delay = int(args[0]), int(args[1]), int(args[2]) / 1000.0

    def respond(_):
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % length)
        for start in range(0, length, piece):
            if start:
                time.sleep(delay)
            conn.sendall(pattern(start, min(length, start + piece)))
        return True

    serve_requests(conn, recorder, respond)


def mode_file(args, recorder, conn):
    path = args[0]
    cut = int(args[args.index("--cut-after") + 1]) if "--cut-after" in args else None

    def respond(request):
        size = os.path.getsize(path)
        start = request_range(request)
        if start is None:
            head = b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % size
            start = 0
        elif start >= size:
            conn.sendall(answer("416 Requested Range Not Satisfiable", ["Content-Range: bytes */%d" % size], b""))
            return True
        else:
            head = b"HTTP/1.1 206 Partial Content\r\nContent-Length: %d\r\nContent-Range: bytes %d-%d/%d\r\n\r\n" % (
                size - start, start, size - 1, size)
        conn.sendall(head)
        left = size - start if cut is None else min(size - start, cut)
        with open(path, "rb") as f:
            f.seek(start)
            while left > 0:
                data = f.read(min(65536, left))
                if not data:
                    return False
                conn.sendall(data)
                left -= len(data)
        return cut is None or start + cut >= size

    serve_requests(conn, recorder, respond)


HANDLERS = {
    "raw": mode_raw,
    "chunked": mode_chunked,
    "no-reason": mode_no_reason,
    "cookies": mode_cookies,
    "close-mid-body": mode_close_mid_body,
    "reset-mid-request": mode_reset_mid_request,
    "slow": mode_slow,
    "file": mode_file,
}


def serve_threaded(listener, handler, args, recorder):
    def run(conn):
        try:
            handler(args, recorder, conn)
        except OSError:
            pass
        finally:
            conn.close()

    while True:
        conn, _ = listener.accept()
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        threading.Thread(target=run, args=(conn,), daemon=True).start()


def serve_silent(listener):
    held = []
    while True:
        conn, _ = listener.accept()
        held.append(conn)


def serve_gated(listener, count, recorder):
    selector = selectors.DefaultSelector()
    listener.setblocking(False)
    selector.register(listener, selectors.EVENT_READ)
    accepted = 0
    pending = {}
    waiting = []

    def send(conn, request):
        target = request_target(request)
        conn.setblocking(True)
        try:
            conn.sendall(answer("200 OK", ["Connection: close"], target))
        except OSError:
            pass
        conn.close()

    while True:
        for key, _ in selector.select():
            if key.fileobj is listener:
                try:
                    conn, _ = listener.accept()
                except BlockingIOError:
                    continue
                conn.setblocking(False)
                accepted += 1
                pending[conn] = b""
                selector.register(conn, selectors.EVENT_READ)
                continue
            conn = key.fileobj
            try:
                got = conn.recv(65536)
            except (BlockingIOError, InterruptedError):
                continue
            except OSError:
                got = b""
            data = pending[conn] + got
            end = request_end(data)
            if not got or end is not None:
                selector.unregister(conn)
                del pending[conn]
                if end is None:
                    conn.close()
                    continue
                recorder.record(data[:end])
                waiting.append((conn, data[:end]))
            else:
                pending[conn] = data
        if accepted >= count:
            for conn, request in waiting:
                send(conn, request)
            waiting = []


def main():
    record_dir, mode, args = sys.argv[1], sys.argv[2], sys.argv[3:]
    if mode not in HANDLERS and mode not in ("silent", "gated"):
        sys.exit("http_peer.py: unknown mode " + mode)
    recorder = Recorder(record_dir)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if mode == "reset-mid-request":
        # A small fixed receive buffer (inherited by accepted sockets) keeps a
        # large request from fitting in the buffers: the sender is still
        # sending when the reset comes.
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16384)
    listener.bind(("127.0.0.1", 0))
    listener.listen(BACKLOG)
    print(listener.getsockname()[1], flush=True)
    if mode == "silent":
        serve_silent(listener)
    elif mode == "gated":
        serve_gated(listener, int(args[0]), recorder)
    else:
        serve_threaded(listener, HANDLERS[mode], args, recorder)


if __name__ == "__main__":
    main()
