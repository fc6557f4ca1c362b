/*
 * Converts table cells between text and little-endian bytes, and checks and prints text.
 * EncodeNumber picks a signed, unsigned or floating-point path by column type; each parses the
 * whole text, checks the type's range, then the column's limits, and writes the cell only after
 * all checks pass. FormatNumber and CompareNumbers decode cells through the same byte helpers, so
 * results do not depend on the machine's byte order. CheckText validates UTF-8, while Printable
 * escapes text for display.
 */
#include "CellValue.h"

#include "TableFormat.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qotable {

namespace {

// Types that are neither listed here nor in IsFloat are handled as unsigned, so a new signed type
// must be added here.
bool IsSigned(KFDB_FIELD_TYPE type)
{
    return type == T_CHAR || type == T_SHORT || type == T_INT || type == T_INT64;
}

bool IsFloat(KFDB_FIELD_TYPE type)
{
    return type == T_FLOAT || type == T_DOUBLE;
}

// Writes the low width bytes, lowest first: 0x1234 with width 2 becomes 34 12. Higher bits are
// dropped, so callers check the range beforehand.
void PutLittle(uint64_t bits, unsigned width, unsigned char* out)
{
    for (unsigned i = 0; i < width; ++i)
        out[i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xFF);
}

uint64_t GetLittle(const unsigned char* cell, unsigned width)
{
    uint64_t bits = 0;
    for (unsigned i = 0; i < width; ++i)
        bits |= static_cast<uint64_t>(cell[i]) << (8 * i);
    return bits;
}

// Sign-extends by moving the cell's top bit to bit 63 and shifting back arithmetically. The
// one-byte cell FE is shifted by 56 both ways and comes out as -2. Width must be 1 to 8, since a
// shift by 64 is undefined.
int64_t GetSigned(const unsigned char* cell, unsigned width)
{
    const uint64_t bits = GetLittle(cell, width);
    const unsigned shift = 64 - 8 * width;
    return static_cast<int64_t>(bits << shift) >> shift;
}

double GetFloat(KFDB_FIELD_TYPE type, const unsigned char* cell)
{
    if (type == T_FLOAT) {
        const uint32_t bits = static_cast<uint32_t>(GetLittle(cell, 4));
        // Copying the bits avoids the undefined behaviour of reading an integer through a float
        // pointer.
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    const uint64_t bits = GetLittle(cell, 8);
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Both limits at 0 mean no limits at all, so a column cannot be restricted to the single value 0
// this way.
bool HasLimits(const KFDB_FIELD& field)
{
    return field.nLower != 0 || field.nUpper != 0;
}

std::string LimitsText(const KFDB_FIELD& field)
{
    return "outside the limits " + std::to_string(field.nLower) + " to " + std::to_string(field.nUpper);
}

// Decimal digits with an optional sign and nothing else: strtoll alone would
// take leading blanks and, for unsigned types, wrap a minus sign around.
bool IsDecimal(const std::string& text, bool allowMinus)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || (allowMinus && text[i] == '-')))
        ++i;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// Accepts a leading plus or minus sign. On failure out is untouched and why holds the reason.
bool EncodeSigned(const KFDB_FIELD& field, const std::string& text, unsigned char* out, std::string& why)
{
    const unsigned width = CellWidth(field.eType);
    if (!IsDecimal(text, true)) {
        why = "not an integer";
        return false;
    }
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // reject a good value.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // For one byte this gives 127, and low becomes -128. Eight bytes are handled apart because 1
    // << 63 does not fit in int64_t.
    const int64_t high = width == 8 ? INT64_MAX : (int64_t(1) << (8 * width - 1)) - 1;
    const int64_t low = -high - 1;
    if (errno == ERANGE || value > high || value < low) {
        why = "out of range for " + std::string(TypeName(field.eType)) + " (" + std::to_string(low) + " to "
            + std::to_string(high) + ")";
        return false;
    }
    if (HasLimits(field) && (value < field.nLower || value > field.nUpper)) {
        why = LimitsText(field);
        return false;
    }
    PutLittle(static_cast<uint64_t>(value), width, out);
    return true;
}

bool EncodeUnsigned(const KFDB_FIELD& field, const std::string& text, unsigned char* out, std::string& why)
{
    const unsigned width = CellWidth(field.eType);
    if (!IsDecimal(text, false)) {
        // Tells a well-formed negative number such as "-5" from plain garbage such as "-x", only
        // to give a clearer reason.
        why = text.size() > 1 && text[0] == '-' && IsDecimal(text.substr(1), false)
            ? "negative value for an unsigned column"
            : "not an integer";
        return false;
    }
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    // Width 8 needs its own case, as shifting a 64-bit value by 64 is undefined.
    const uint64_t high = width == 8 ? UINT64_MAX : (uint64_t(1) << (8 * width)) - 1;
    if (errno == ERANGE || value > high) {
        why = "out of range for " + std::string(TypeName(field.eType)) + " (0 to " + std::to_string(high)
            + ")";
        return false;
    }
    // The limits are signed and the value is not, so signs are tested before casting: a lower
    // limit of -5 would otherwise turn into a huge number and reject everything. A negative upper
    // limit excludes every unsigned value.
    const bool belowLower = field.nLower > 0 && value < static_cast<uint64_t>(field.nLower);
    const bool aboveUpper = field.nUpper < 0 || value > static_cast<uint64_t>(field.nUpper);
    if (HasLimits(field) && (belowLower || aboveUpper)) {
        why = LimitsText(field);
        return false;
    }
    PutLittle(value, width, out);
    return true;
}

bool EncodeFloat(const KFDB_FIELD& field, const std::string& text, unsigned char* out, std::string& why)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    double value = 0;
    // Parsing straight to float rounds once; going through double and narrowing could round twice
    // and give a neighbouring value.
    if (field.eType == T_FLOAT)
        value = std::strtof(begin, &end);
    else
        value = std::strtod(begin, &end);
    // strtof and strtod skip leading blanks by themselves, so these are refused here. Trailing
    // characters, and an embedded NUL, show up as end stopping short of the text's size.
    const bool blankStart = !text.empty() && std::strchr(" \t\n\v\f\r", text[0]) != nullptr;
    if (text.empty() || blankStart || end != begin + text.size()) {
        why = "not a number";
        return false;
    }
    // Catches "inf" and "nan", which the parsers accept, and also numbers too large for the type,
    // which they return as infinity.
    if (!std::isfinite(value)) {
        why = "not a finite " + std::string(TypeName(field.eType));
        return false;
    }
    if (HasLimits(field) && (value < field.nLower || value > field.nUpper)) {
        why = LimitsText(field);
        return false;
    }
    if (field.eType == T_FLOAT) {
        // Loses nothing, because value came from strtof.
        const float narrow = static_cast<float>(value);
        uint32_t bits;
        std::memcpy(&bits, &narrow, sizeof(bits));
        PutLittle(bits, 4, out);
    } else {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        PutLittle(bits, 8, out);
    }
    return true;
}

} // namespace

bool EncodeNumber(const KFDB_FIELD& field, const std::string& text, unsigned char* out, std::string& why)
{
    if (IsFloat(field.eType))
        return EncodeFloat(field, text, out, why);
    if (IsSigned(field.eType))
        return EncodeSigned(field, text, out, why);
    return EncodeUnsigned(field, text, out, why);
}

// Integers print exactly. Floating-point values get the fewest significant digits that read back
// as the same value, so 0.1 prints as 0.1 rather than a long tail.
std::string FormatNumber(KFDB_FIELD_TYPE type, const unsigned char* cell)
{
    const unsigned width = CellWidth(type);
    if (IsSigned(type))
        return std::to_string(GetSigned(cell, width));
    if (!IsFloat(type))
        return std::to_string(GetLittle(cell, width));
    const double value = GetFloat(type, cell);
    char text[40];
    // 17 significant digits are enough to restore any finite double, so the loop ends with a
    // faithful text even if no shorter one matched.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof(text), "%.*g", digits, value);
        const bool same = type == T_FLOAT ? std::strtof(text, nullptr) == static_cast<float>(value)
                                          : std::strtod(text, nullptr) == value;
        if (same)
            break;
    }
    return text;
}

// Returns -1, 0 or 1. Cells must be decoded first: as raw little-endian bytes 256 is 00 01 and
// would sort before 1, which is 01 00.
int CompareNumbers(KFDB_FIELD_TYPE type, const unsigned char* a, const unsigned char* b)
{
    const unsigned width = CellWidth(type);
    if (IsFloat(type)) {
        const double x = GetFloat(type, a);
        const double y = GetFloat(type, b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (IsSigned(type)) {
        const int64_t x = GetSigned(a, width);
        const int64_t y = GetSigned(b, width);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    const uint64_t x = GetLittle(a, width);
    const uint64_t y = GetLittle(b, width);
    return x < y ? -1 : (y < x ? 1 : 0);
}

// Reports the 1-based position of the first byte of the offending sequence. Empty text passes.
bool CheckText(const std::string& text, std::string& why)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        if (lead == 0) {
            why = "contains a NUL byte";
            return false;
        }
        unsigned extra = 0;
        uint32_t code = lead;
        // C0 and C1 could only start overlong forms of ASCII, so they fall through to the invalid
        // case, as do stray continuation bytes.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            code = lead & 0x07;
        } else if (lead >= 0x80) {
            extra = 4; // never valid: forces the error below
        }
        bool valid = extra < 4;
        for (unsigned k = 1; valid && k <= extra; ++k) {
            // The bounds test comes first, so a sequence cut off at the end of the text is
            // rejected without reading past it.
            valid = i + k < size && (bytes[i + k] & 0xC0) == 0x80;
            if (valid)
                code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        const uint32_t least[] = { 0, 0x80, 0x800, 0x10000 };
        // Rejects overlong forms, surrogates and codes above 10FFFF. E2 82 AC decodes to 20AC and
        // passes, while E0 80 80 decodes to 0, below the 800 required of three bytes. Testing
        // valid first also keeps the marker value 4 from indexing past the array.
        if (valid && extra > 0)
            valid = code >= least[extra] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (!valid) {
            why = "not valid UTF-8 at byte " + std::to_string(i + 1);
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// Backslash and single quote are escaped too, so the escapes stay unambiguous and the result can
// stand between single quotes. Bytes from 0x80 up pass unchanged, which leaves UTF-8 readable.
std::string Printable(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\\' || c == '\'') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace qotable
