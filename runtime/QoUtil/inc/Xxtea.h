#pragma once
// XXTEA (corrected block TEA) over byte strings. The plain text carries its
// length in an extra word, so a wrong key or damaged input decrypts to "".
// Words are 32-bit even where the vector holds `long`: every word is masked.

#include <string>
#include <vector>

namespace xxtea {

// Empty input gives empty output; otherwise 4 bytes longer than the input
// rounded up to 4. The key is zero-padded or cut to 16 bytes.
std::string encrypt(const std::string& data, const std::string& key);
// Empty input, a wrong key or a damaged text gives "".
std::string decrypt(const std::string& data, const std::string& key);

// Zero-pads to a multiple of 4 and reads little-endian words; appendLength
// adds a word holding the unpadded byte length.
std::vector<long> str2data(const std::string& s, bool appendLength);
// Writes each word as 4 little-endian bytes. hasLength: the last word is the
// length, accepted only within the last 3 bytes of padding, else "".
std::string data2str(const std::vector<long>& v, bool hasLength);

} // namespace xxtea
