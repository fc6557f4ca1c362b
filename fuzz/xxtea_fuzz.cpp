// Any bytes given to the XXTEA decrypter (the first 16 are the key): it answers
// "" or a text at least 4 bytes shorter than the cipher text, never reads
// outside its input, and what it answers encrypts and decrypts back to itself.
// The same bytes taken as plain text also come back through encrypt/decrypt,
// which random cipher texts almost never reach.
#include "FuzzRuntime.h"
#include "Xxtea.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QoFuzzStartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t keyLen = size < 16 ? size : 16;
    const std::string key(reinterpret_cast<const char*>(data), keyLen);
    const std::string cipher(reinterpret_cast<const char*>(data) + keyLen, size - keyLen);
    if (xxtea::decrypt(xxtea::encrypt(cipher, key), key) != cipher)
        std::abort();
    const std::string plain = xxtea::decrypt(cipher, key);
    if (plain.empty())
        return 0;
    if (plain.size() + 4 > cipher.size())
        std::abort();
    if (xxtea::decrypt(xxtea::encrypt(plain, key), key) != plain)
        std::abort();
    return 0;
}
