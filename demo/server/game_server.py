"""The demo's game server: the other end of the game's message channel.

Run with python3 (standard library only):
    game_server.py [--host HOST] [--port PORT]
It listens on HOST (default 127.0.0.1) and PORT (default 0: a port the
system picks), writes "game server: listening on HOST:PORT" as its first
line once it accepts connections, then serves until it is stopped (SIGTERM
or SIGINT end it quietly). Every connection and message is logged on
standard output, one line each.

The stream carries the channel's frames, the same in both directions:
    FF FF FF FF | size: N + 4, 32-bit big-endian | payload: N bytes |
    BPHash(payload), 32-bit big-endian
BPHash: h = 0; for each byte b, read as a signed 8-bit value,
h = ((h << 7) ^ b) mod 2**32. A unit that does not start with FF FF FF FF
runs up to and including its first zero byte (a zero-terminated text); the
server skips it, as the game does. A frame whose size field is 4 or less (no
payload) or whose hash is wrong is logged and skipped; a size field above
MAX_PAYLOAD (1 MiB) + 4, or a text longer than MAX_PAYLOAD without its zero
byte, closes the connection.

Payloads are JSON objects with a "type":
    {"type": "hello", "client": TEXT}
        answered with {"type": "greeting", "text": TEXT, "nonce": HEX,
        "client": the hello's client}; the nonce is 16 random bytes from the
        secrets module, new for every hello, so a client can tell this
        answer was made for it.
    any other type, or a payload that is not a JSON object
        answered with {"type": "error", "reason": TEXT}.
"""

import argparse
import asyncio
import json
import secrets
import signal
import struct
import sys

PACKET_ID = b"\xff\xff\xff\xff"
# Far beyond any demo message; a larger size is a broken or hostile stream.
MAX_PAYLOAD = 1 << 20
GREETING = "welcome to the Qo demo server"


def bp_hash(data):
    h = 0
    for byte in data:
        signed = byte - 256 if byte >= 128 else byte
        h = ((h << 7) ^ signed) & 0xFFFFFFFF
    return h


def frame(payload):
    return PACKET_ID + struct.pack(">I", len(payload) + 4) + payload + struct.pack(">I", bp_hash(payload))


def log(text):
    print("game server: " + text, flush=True)


def answer(message):
    """The reply to one decoded payload, as a dict."""
    if not isinstance(message, dict):
        return {"type": "error", "reason": "the payload is not a JSON object"}
    if message.get("type") != "hello":
        return {"type": "error", "reason": "unknown message type %r" % (message.get("type"),)}
    client = message.get("client")
    return {"type": "greeting", "text": GREETING, "nonce": secrets.token_hex(16), "client": client}


class StreamClosed(Exception):
    pass


def unit_length(buffer):
    """The length of the first unit in buffer, 0 while it cannot be told (the
    game's own rule: a frame is its size field + 8 bytes, anything else runs
    to its first zero byte)."""
    if len(buffer) < 4:
        return 0
    if buffer[:4] != PACKET_ID:
        end = buffer.find(b"\0") + 1
        if end == 0 and len(buffer) > MAX_PAYLOAD:
            raise StreamClosed("%d bytes of text without a zero byte" % len(buffer))
        return end
    if len(buffer) < 8:
        return 0
    (size,) = struct.unpack_from(">I", buffer, 4)
    if size > MAX_PAYLOAD + 4:
        raise StreamClosed("size field %d is above the limit" % size)
    return size + 8


def payload_of(unit):
    """The payload of one cut unit, or None (with the reason logged) for a unit
    that is skipped."""
    if unit[:4] != PACKET_ID:
        return None
    (size,) = struct.unpack_from(">I", unit, 4)
    if size <= 4:
        log("skipped a frame with size field %d: no payload" % size)
        return None
    payload = bytes(unit[8 : size + 4])
    (hash_field,) = struct.unpack_from(">I", unit, size + 4)
    if hash_field != bp_hash(payload):
        log("skipped a frame whose hash %08x is not BPHash %08x" % (hash_field, bp_hash(payload)))
        return None
    return payload


async def handle(payload, peer, writer):
    text = payload.decode("utf-8", "backslashreplace")
    log("%s sent %s" % (peer, text))
    try:
        message = json.loads(text)
    except ValueError:
        message = None
    reply = json.dumps(answer(message), separators=(",", ":"))
    writer.write(frame(reply.encode("utf-8")))
    await writer.drain()
    log("%s answered %s" % (peer, reply))


async def serve(reader, writer):
    peer = "%s:%d" % writer.get_extra_info("peername")[:2]
    log("%s connected" % peer)
    buffer = bytearray()
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                log("%s closed the connection" % peer)
                break
            buffer += data
            while True:
                length = unit_length(buffer)
                if length == 0 or length > len(buffer):
                    break
                payload = payload_of(buffer[:length])
                del buffer[:length]
                if payload is not None:
                    await handle(payload, peer, writer)
    except StreamClosed as reason:
        log("%s dropped: %s" % (peer, reason))
    except ConnectionError as reason:
        log("%s lost: %s" % (peer, reason))
    finally:
        writer.close()


async def main(host, port):
    server = await asyncio.start_server(serve, host, port)
    bound = server.sockets[0].getsockname()
    log("listening on %s:%d" % (bound[0], bound[1]))
    stop = asyncio.get_running_loop().create_future()
    for sig in (signal.SIGTERM, signal.SIGINT):
        asyncio.get_running_loop().add_signal_handler(sig, stop.set_result, None)
    async with server:
        await stop
    log("stopped")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description="The demo's game server.")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    options = parser.parse_args()
    try:
        asyncio.run(main(options.host, options.port))
    except OSError as failure:
        print("game server: %s" % failure, file=sys.stderr)
        sys.exit(1)
