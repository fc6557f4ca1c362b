// qopack verify's checks on arbitrary bytes: no crash, no read outside them.

#include "PackSource.h"
#include "PackVerify.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const qopack::MemorySource source(data, size);
    size_t printed = 0;
    qopack::VerifyPackage(source, [&printed](const std::string& line) { printed += line.size(); });
    return 0;
}
