/*
 * Runs one codec, digest or cipher over one input and turns the outcome into an exit status. Each
 * command reads through CodecIo, calls the runtime's implementation, and ends in Emit for a result
 * or Fail for a reason. Decoding is checked for completeness, by StreamChecks and for QuickLZ also
 * by the decoded length, before anything goes to standard output. Apart from md5, which digests
 * its input in chunks, the commands hold the whole input in memory.
 */
#include "Commands.h"

#include "CodecIo.h"
#include "Md5.h"
#include "QoHash.h"
#include "QoZip.h"
#include "QuickLZBlock.h"
#include "StreamChecks.h"
#include "ToolExit.h"
#include "Xxtea.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace qocodec {

namespace {

// The chunk each block holds, as Qo::QuickLZ::Deflate cuts its input.
constexpr size_t kQuickLzChunk = 0x40000;

// Returns the failure status so a command can report and leave in one statement.
int Fail(const char* command, const std::string& why)
{
    std::fprintf(stderr, "qocodec: %s: %s\n", command, why.c_str());
    return qotool::kExitFailed;
}

int Emit(const char* command, const std::string& data)
{
    std::string error;
    return WriteOutput(data, error) ? qotool::kExitOk : Fail(command, error);
}

// Qo::QuickLZ::Deflate with the block width chosen rather than native.
bool QuickLzDeflate(const std::string& data, QlzWidth width, std::string& out)
{
    const bool width32 = width == QlzWidth::kNative ? kQlzNativeWidth32 : width == QlzWidth::k32;
    // The native width goes through the runtime's own function, so the output is exactly what the
    // runtime writes; only the other width is cut into blocks here.
    if (width32 == kQlzNativeWidth32) {
        out = Qo::QuickLZ::Deflate(data);
        // Success means both are empty or neither is: an empty result for non-empty data is a
        // failure.
        return out.empty() == data.empty();
    }
    out.clear();
    std::vector<unsigned char> block(kQuickLzChunk + kQlzBlockOverhead);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(data.data());
    // 600,000 input bytes make three blocks, of 262,144, 262,144 and 75,712 bytes.
    for (size_t pos = 0; pos < data.size(); pos += kQuickLzChunk) {
        const size_t chunk = std::min(kQuickLzChunk, data.size() - pos);
        const size_t length = QlzCompressBlock(in + pos, chunk, block.data(), width32);
        // A length of 0 is the compressor's failure answer; blocks already appended stay in `out`,
        // which the caller then drops.
        if (length == 0)
            return false;
        out.append(reinterpret_cast<const char*>(block.data()), length);
    }
    return true;
}

} // namespace

int ZlibCommand(bool compress, const std::string& input)
{
    std::string data;
    std::string error;
    if (!ReadInput(input, data, error))
        return Fail("zlib", error);
    if (compress) {
        const std::string out = Qo::Zlib::Deflate(data);
        // Fails when exactly one side is empty, so empty input is expected to give empty output.
        if (out.empty() != data.empty())
            return Fail("zlib", "compression failed");
        return Emit("zlib", out);
    }
    // Empty input is the counterpart of what -c gives for empty data. It must be taken here,
    // because ZlibStreamComplete refuses zero bytes as a cut stream.
    if (data.empty())
        return Emit("zlib", data);
    size_t trailing = 0;
    if (!ZlibStreamComplete(data, trailing))
        return Fail("zlib", "the input is not a whole zlib stream (damaged or cut short)");
    // Extra bytes are only a warning: the stream before them was whole, so the result is still
    // written and the status comes from Emit.
    if (trailing > 0)
        std::fprintf(stderr, "qocodec: zlib: ignoring %zu bytes after the end of the stream\n", trailing);
    return Emit("zlib", Qo::Zlib::Inflate(data));
}

int QuickLzCommand(bool compress, QlzWidth width, const std::string& input)
{
    std::string data;
    std::string error;
    if (!ReadInput(input, data, error))
        return Fail("quicklz", error);
    if (compress) {
        std::string out;
        if (!QuickLzDeflate(data, width, out))
            return Fail("quicklz", "compression failed");
        return Emit("quicklz", out);
    }
    uint64_t promised = 0;
    // This looks at the block headers only; damage inside a block is left to the length comparison
    // after decoding.
    if (!QuickLzBlocksCover(data, promised))
        return Fail("quicklz", "the input is not a sequence of whole QuickLZ blocks");
    const std::string out = Qo::QuickLZ::Inflate(data);
    // The decoder gives back what it managed to decode, so a total short of the promised one means
    // it stopped at a block.
    if (out.size() != promised)
        return Fail("quicklz", "a block is damaged");
    return Emit("quicklz", out);
}

int Md5Command(const std::string& input)
{
    CMd5 md5;
    std::string error;
    // StreamInput's chunks hold at most 65,536 bytes, so the cast to unsigned loses nothing.
    const auto update
        = [&md5](const char* chunk, size_t size) { md5.Update(chunk, static_cast<unsigned>(size)); };
    if (!StreamInput(input, update, error))
        return Fail("md5", error);
    return Emit("md5", md5.GetResult() + "\n");
}

int XxteaCommand(bool encrypt, const std::string& keyFile, const std::string& input)
{
    std::string key;
    std::string error;
    // The key is read first, so a missing or empty key file is reported without consuming the
    // input.
    if (!ReadKeyFile(keyFile, key, error))
        return Fail("xxtea", error);
    std::string data;
    if (!ReadInput(input, data, error))
        return Fail("xxtea", error);
    const std::string out = encrypt ? xxtea::encrypt(data, key) : xxtea::decrypt(data, key);
    // Only empty input has an empty result; anything else is a wrong key or
    // damaged data.
    if (out.empty() && !data.empty())
        return Fail("xxtea", encrypt ? "encryption failed" : "wrong key or damaged input");
    return Emit("xxtea", out);
}

int BpHashCommand(const std::string& input)
{
    std::string data;
    std::string error;
    if (!ReadInput(input, data, error))
        return Fail("bphash", error);
    // The text needs 12 bytes: "0x", 8 digits, the newline and the terminating zero.
    char line[16];
    std::snprintf(line, sizeof(line), "0x%08X\n", static_cast<unsigned>(BPHash(data)));
    return Emit("bphash", line);
}

} // namespace qocodec
