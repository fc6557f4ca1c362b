#pragma once
// Values of an XML property list: dict, array, string, integer, real and
// boolean. A dict keeps its keys sorted; a repeated key keeps its last value.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class PlistValue {
public:
    enum class Type { String, Integer, Real, Boolean, Array, Dict };
    using Array = std::vector<PlistValue>;
    using Dict = std::map<std::string, PlistValue>;

    Type type = Type::String;
    std::string string;
    long long integer = 0;
    double real = 0;
    bool boolean = false;
    Array array;
    Dict dict;

    // The dict entry `key`, or null (also when this is not a dict).
    const PlistValue* find(const std::string& key) const;
    // The text of a string, or "" for any other type.
    const std::string& asString() const;
};

// The root dict of an XML property list (<plist><dict>...</dict></plist>, the
// <plist> element optional), or null when the text is not one: malformed XML,
// no root dict, an element out of place, a number that does not parse. The
// text need not be zero-terminated.
std::unique_ptr<PlistValue> ParsePlistDictionary(const char* text, size_t size);
// `path` read through FileUtils::getFileData and parsed; null when it cannot
// be read or parsed. Safe from any thread.
std::unique_ptr<PlistValue> ReadPlistDictionary(const std::string& path);

} // namespace engine
