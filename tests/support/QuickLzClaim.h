#pragma once
// Damaged QuickLZ input for the decoder's size checks.

#include <cstdint>
#include <string>

// A compressed block of `length` bytes claiming `decoded` bytes, whose body
// stops the decoder at once (its first item names an unfilled table slot).
inline std::string QuickLzBlockClaiming(std::uint32_t length, std::uint32_t decoded)
{
    std::string block(length, '\0');
    block[0] = '\x47';
    for (int i = 0; i < 4; ++i) {
        block[1 + i] = static_cast<char>(length >> (8 * i));
        block[5 + i] = static_cast<char>(decoded >> (8 * i));
    }
    block.replace(9, 6, std::string("\x01\0\0\x80\x11\0", 6));
    return block;
}
