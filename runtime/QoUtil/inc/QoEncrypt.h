#pragma once
// Seeded byte scrambler: a 128-byte key table from the POSIX 48-bit generator,
// each byte rotated by its position mod 8 and XORed with the table.
// Construction reseeds the process-wide srand48/lrand48 sequence.

class CQoEncrypt {
public:
    explicit CQoEncrypt(int seed);
    virtual ~CQoEncrypt() = default;

    // Both work in place; a null pointer or len <= 0 changes nothing.
    void Encrypt(void* data, int len);
    void Decrypt(void* data, int len);

private:
    unsigned char m_key[128];
};
