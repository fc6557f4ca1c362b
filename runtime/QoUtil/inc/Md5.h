#pragma once
// MD5 message digest (RFC 1321). digest() finalises a copy of the context, so a
// stream can be asked for its digest and then continue.

#include "StringT.h"

#include <cstdint>
#include <fstream>

class CMd5 {
public:
    static const unsigned char PADDING[64];
    static const char HEX[16];

    CMd5();
    CMd5(const void* data, unsigned len);
    explicit CMd5(const StringT& text);
    explicit CMd5(std::ifstream& in);
    // bPackage true: read through the file access layer; false: straight from
    // disk. A file that cannot be read hashes as empty input.
    CMd5(const StringT& path, bool bPackage);

    void Reset();
    void Update(const unsigned char* data, unsigned len);
    void Update(const void* data, unsigned len);
    void Update(const StringT& text);
    // Reads to end of file in 1024-byte blocks, then closes the stream (fail
    // bit set when closing fails). A stream already bad or failed is not read.
    void Update(std::ifstream& in);

    // The 16 raw digest bytes of everything hashed so far.
    const unsigned char* digest();
    // The digest as 32 lowercase hex digits.
    StringT GetResult();

    // Appends two hex digits per byte, high nibble first.
    static void bytesToHexString(StringT& out, const unsigned char* data, unsigned len);

private:
    static void encode(const uint32_t* input, unsigned char* output, unsigned len);
    static void decode(const unsigned char* input, uint32_t* output, unsigned len);
    void transform(const unsigned char* block);
    void final();

    uint32_t m_state[4];
    uint32_t m_count[2];
    unsigned char m_buffer[64];
    unsigned char m_digest[16];
    bool m_finished;
};
