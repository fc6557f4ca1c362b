#pragma once
// The "struct" Lua module: Lua values to and from C struct layouts.
//   struct.pack(fmt, v1, v2, ...) -> the values laid out as fmt says.
//   struct.unpack(fmt, s [, i]) -> the values read from s starting at byte i
//     (default 1), then the position just after the last byte read.
//   struct.size(fmt) -> the byte count of fmt; "s" and "c0" have no fixed size
//     and are refused.
//
// Format elements (the byte order starts native, the alignment at 1):
//   ">" big endian        "<" little endian        " " ignored
//   "![n]" alignment n (a power of 2); "!" alone: the native alignment
//   "x" one zero byte, no value
//   "b"/"B" signed/unsigned char          "h"/"H" signed/unsigned short
//   "l"/"L" signed/unsigned long          "T" size_t
//   "i[n]"/"I[n]" signed/unsigned integer of n bytes (1 to 32; default: int)
//   "f" float     "d" double
//   "s" zero-terminated string
//   "c[n]" n chars as one string (default 1). Packing takes the first n bytes
//     of a string at least that long; "c0" packs the whole string. Unpacking
//     "c0" takes the length from the value read just before it, which is then
//     replaced by the string.
// Numbers, integers and floats are aligned to the smaller of their size and the
// current alignment; chars, strings and "x" never are. Offsets count from the
// start of the string, so unpacking from i > 1 aligns as packing did.
// Integers pack from numbers in [-2^63, 2^64) (the fraction dropped), keeping
// the low bytes; values outside that range are refused.
//
// Native sizes follow the build, so a 64-bit one differs from the devices:
//   letter       64-bit builds (LP64)   32-bit ARM (armhf build, devices)
//   h / H        2                      2
//   l / L        8                      4
//   T            8                      4
//   i / I        4                      4
//   "!"          8                      8
// Scripts that need the device layout spell sizes out ("i4" rather than "l").
// Offsets, "c0" lengths and struct.size are counted in 64 bits on every build.
// Game thread only, like every Lua call.

struct lua_State;

// Sets the global "struct" (and package.loaded.struct) and returns the table.
int luaopen_struct(lua_State* L);
