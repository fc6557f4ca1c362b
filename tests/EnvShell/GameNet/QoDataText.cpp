/*
 * Turns values and byte buffers into short texts and back, and builds the containers the tests
 * feed in. DataText and NestingDepth recurse through the held arrays and maps, so neither ends on
 * a container that holds itself. A null container reference counts as an empty container in both.
 * HexBytes reverses HexText, and ArrayOf and MapOf build through AddChild, so they follow the same
 * key rules as the code under test.
 */
#include "QoDataText.h"

#include "GameNet/QoDataHelper.h"

#include <cstdio>
#include <string>

std::string DataText(const QoData& data)
{
    char number[64];
    if (data.Empty())
        return "nil";
    // cast gives a pointer only when exactly that type is held, so each test here matches one kind
    // and nothing is converted on the way.
    if (const int* p = data.cast<int>())
        return std::to_string(*p);
    if (const long long* p = data.cast<long long>())
        return std::to_string(*p) + "L";
    if (const float* p = data.cast<float>()) {
        // Nine significant digits are enough to tell any two floats apart, which is why 0.001f
        // prints as 0.00100000005f.
        std::snprintf(number, sizeof(number), "%.9gf", static_cast<double>(*p));
        return number;
    }
    if (const bool* p = data.cast<bool>())
        return *p ? "true" : "false";
    if (const StringT* p = data.cast<StringT>()) {
        std::string text = "\"";
        for (const char c : *p) {
            // Without the cast a byte such as C3 could be negative and would print as FFFFFFC3.
            const unsigned char byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte >= 0x7F) {
                std::snprintf(number, sizeof(number), "\\x%02X", byte);
                text += number;
            } else {
                text += c;
            }
        }
        return text + "\"";
    }
    if (const QoData::VEC_REF* p = data.cast<QoData::VEC_REF>()) {
        // Once the text is longer than its opening bracket an element has been written, and the
        // next one needs a comma.
        std::string text = "[";
        if (*p) {
            for (const QoData& element : **p)
                text += (text.size() > 1 ? "," : "") + DataText(element);
        }
        return text + "]";
    }
    if (const QoData::MAP_REF* p = data.cast<QoData::MAP_REF>()) {
        std::string text = "{";
        if (*p) {
            for (const auto& entry : **p)
                text += (text.size() > 1 ? "," : "") + entry.first + "=" + DataText(entry.second);
        }
        return text + "}";
    }
    // Reached when the held type is none of the above, such as a double.
    return "?";
}

std::string HexText(const std::vector<char>& bytes)
{
    std::string text;
    char pair[4];
    for (const char c : bytes) {
        std::snprintf(pair, sizeof(pair), "%02X", static_cast<unsigned char>(c));
        text += (text.empty() ? "" : " ") + std::string(pair);
    }
    return text;
}

std::vector<char> HexBytes(const std::string& hex)
{
    std::vector<char> bytes;
    std::string digits;
    for (const char c : hex) {
        if (c == ' ')
            continue;
        digits += c;
        // A byte is added once two digits are gathered, so "0C01" and "0C 01" give the same result
        // and a lone last digit adds nothing.
        if (digits.size() == 2) {
            bytes.push_back(static_cast<char>(std::stoi(digits, nullptr, 16)));
            digits.clear();
        }
    }
    return bytes;
}

int NestingDepth(const QoData& data)
{
    int deepest = 0;
    const QoData::VEC_REF* array = data.cast<QoData::VEC_REF>();
    const QoData::MAP_REF* map = data.cast<QoData::MAP_REF>();
    if (array && *array) {
        for (const QoData& element : **array) {
            const int depth = NestingDepth(element);
            deepest = depth > deepest ? depth : deepest;
        }
        return deepest + 1;
    }
    if (map && *map) {
        for (const auto& entry : **map) {
            const int depth = NestingDepth(entry.second);
            deepest = depth > deepest ? depth : deepest;
        }
        return deepest + 1;
    }
    // A null reference is one level deep, like an empty container, and a plain value is zero. So 1
    // gives 0, [] gives 1 and [[]] gives 2.
    return array || map ? 1 : 0;
}

QoData ArrayOf(std::initializer_list<QoData> elements)
{
    QoData array = QoDataHelper::MakeArray();
    for (const QoData& element : elements)
        array.AddChild(element);
    return array;
}

QoData MapOf(std::initializer_list<std::pair<const char*, QoData>> entries)
{
    QoData map = QoDataHelper::MakeMap();
    for (const auto& entry : entries)
        map.AddChild(entry.first, entry.second);
    return map;
}
