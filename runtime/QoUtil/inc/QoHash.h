#pragma once
// General-purpose string hashes (Arash Partow's collection). All return the
// low 32 bits. BPHash reads bytes as signed (sign-extended) values, as the
// message channel's frames expect; the others read unsigned bytes.
//
// Pinned definitions (h is unsigned 32-bit, c the byte):
//   RSHash   a=63689, b=378551; h = h*a + c; a *= b            (h0 = 0)
//   JSHash   h ^= (h << 5) + c + (h >> 2)                       (h0 = 1315423911)
//   PJWHash  h = (h << 4) + c; t = h & 0xF0000000;
//            if t: h = (h ^ (t >> 24)) & 0x0FFFFFFF             (h0 = 0)
//   ELFHash  h = (h << 4) + c; x = h & 0xF0000000;
//            if x: h ^= x >> 24; h &= ~x                        (h0 = 0)
//   BKDRHash h = h*131 + c                                      (h0 = 0)
//   SDBMHash h = c + (h << 6) + (h << 16) - h                   (h0 = 0)
//   DJBHash  h = (h << 5) + h + c                               (h0 = 5381)
//   DEKHash  h = ((h << 5) ^ (h >> 27)) ^ c                     (h0 = len)
//   BPHash   h = (h << 7) ^ (int8)c                             (h0 = 0)
//   FNVHash  h *= 0x811C9DC5; h ^= c                            (h0 = 0)
//   APHash   byte i even: h ^= (h << 7) ^ c * (h >> 3)
//            byte i odd:  h ^= ~((h << 11) + (c ^ (h >> 5)))    (h0 = 0xAAAAAAAA)

#include <cstdint>
#include <string>

using HASH_RET_TYPE = uint32_t;

HASH_RET_TYPE RSHash(const std::string& str);
HASH_RET_TYPE JSHash(const std::string& str);
HASH_RET_TYPE PJWHash(const std::string& str);
HASH_RET_TYPE ELFHash(const std::string& str);
HASH_RET_TYPE BKDRHash(const std::string& str);
HASH_RET_TYPE SDBMHash(const std::string& str);
HASH_RET_TYPE DJBHash(const std::string& str);
HASH_RET_TYPE DEKHash(const std::string& str);
HASH_RET_TYPE BPHash(const std::string& str);
HASH_RET_TYPE FNVHash(const std::string& str);
HASH_RET_TYPE APHash(const std::string& str);
