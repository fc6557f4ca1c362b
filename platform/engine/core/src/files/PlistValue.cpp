#include "engine/PlistValue.h"

#include "engine/FileUtils.h"

#include <charconv>
#include <cstring>
#include <exception>
#include <rapidxml/rapidxml.hpp>
#include <string_view>
#include <system_error>
#include <vector>

namespace engine {

namespace {

using XmlNode = rapidxml::xml_node<char>;
using XmlTables = rapidxml::internal::lookup_tables<0>;

// rapidxml closes mismatched tags only when asked; a plist with crossed tags
// is not one.
constexpr int kXmlFlags = rapidxml::parse_validate_closing_tags;

// Deeper plists are refused: rapidxml recurses once per element, and so does
// the reader, so hostile nesting would otherwise exhaust the stack.
constexpr int kMaxDepth = 64;

bool IsXmlSpace(char c)
{
    return XmlTables::lookup_whitespace[static_cast<unsigned char>(c)] != 0;
}

bool IsNameChar(char c)
{
    return XmlTables::lookup_node_name[static_cast<unsigned char>(c)] != 0;
}

bool IsAttributeNameChar(char c)
{
    return XmlTables::lookup_attribute_name[static_cast<unsigned char>(c)] != 0;
}

void SkipSpace(const char*& p)
{
    while (IsXmlSpace(*p))
        ++p;
}

// Moves `p` past the next `marker`; false at the end of the text.
bool SkipPast(const char*& p, const char* marker)
{
    const char* found = std::strstr(p, marker);
    if (!found)
        return false;
    p = found + std::strlen(marker);
    return true;
}

// Skips a DOCTYPE's body the way rapidxml does (brackets counted, then '>').
bool SkipDoctype(const char*& p)
{
    while (*p != '>') {
        if (*p == '\0')
            return false;
        if (*p != '[') {
            ++p;
            continue;
        }
        ++p;
        int brackets = 1;
        while (brackets > 0) {
            if (*p == '[')
                ++brackets;
            else if (*p == ']')
                --brackets;
            else if (*p == '\0')
                return false;
            ++p;
        }
    }
    ++p;
    return true;
}

// The start tag after its '<': advances past it and says whether it opens an
// element (ends with '>', not "/>"); false when the tag is malformed.
bool SkipStartTag(const char*& p, bool& opens)
{
    const char* name = p;
    while (IsNameChar(*p))
        ++p;
    if (p == name)
        return false;
    SkipSpace(p);
    while (IsAttributeNameChar(*p)) {
        while (IsAttributeNameChar(*p))
            ++p;
        SkipSpace(p);
        if (*p != '=')
            return false;
        ++p;
        SkipSpace(p);
        const char quote = *p;
        if (quote != '"' && quote != '\'')
            return false;
        p = std::strchr(p + 1, quote);
        if (!p)
            return false;
        ++p;
        SkipSpace(p);
    }
    if (*p == '>') {
        opens = true;
        ++p;
        return true;
    }
    if (p[0] == '/' && p[1] == '>') {
        opens = false;
        p += 2;
        return true;
    }
    return false;
}

// Whether no element of the zero-terminated `text` nests deeper than
// kMaxDepth, measured before rapidxml sees the text. The scan follows
// rapidxml's own grammar (its character tables, what it skips as comments,
// CDATA, declarations and DOCTYPE) so that it counts exactly the elements
// rapidxml would open. Where rapidxml would stop with an error the scan stops
// too and answers true: the parse fails there anyway.
bool NestsWithinLimit(const char* text)
{
    int depth = 0;
    const char* p = text;
    while (*p) {
        if (*p != '<') {
            ++p;
            continue;
        }
        ++p;
        if (*p == '/') {
            if (depth > 0)
                --depth;
            p = std::strchr(p, '>');
            if (!p)
                return true;
            ++p;
        } else if (*p == '?') {
            ++p;
            if (!SkipPast(p, "?>"))
                return true;
        } else if (*p == '!') {
            bool skipped = false;
            if (p[1] == '-' && p[2] == '-') {
                p += 3;
                skipped = SkipPast(p, "-->");
            } else if (std::strncmp(p, "![CDATA[", 8) == 0) {
                p += 8;
                skipped = SkipPast(p, "]]>");
            } else if (std::strncmp(p, "!DOCTYPE", 8) == 0 && IsXmlSpace(p[8])) {
                p += 9;
                skipped = SkipDoctype(p);
            } else {
                ++p;
                skipped = SkipPast(p, ">");
            }
            if (!skipped)
                return true;
        } else {
            bool opens = false;
            if (!SkipStartTag(p, opens))
                return true;
            if (opens && ++depth > kMaxDepth)
                return false;
        }
    }
    return true;
}

std::string_view Name(const XmlNode* node)
{
    return std::string_view(node->name(), node->name_size());
}

bool IsElement(const XmlNode* node)
{
    return node->type() == rapidxml::node_element;
}

// The text of a key or a value: its text and CDATA pieces joined (a comment
// splits the text in two). An element inside is out of place.
bool ReadText(const XmlNode* node, std::string& out)
{
    for (const XmlNode* child = node->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_data && child->type() != rapidxml::node_cdata)
            return false;
        out.append(child->value(), child->value_size());
    }
    return true;
}

std::string_view Trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsXmlSpace(text[begin]))
        ++begin;
    while (end > begin && IsXmlSpace(text[end - 1]))
        --end;
    return std::string_view(text).substr(begin, end - begin);
}

// A number must be the element's whole text (surrounding whitespace aside)
// and fit its type.
template <typename T> bool ParseNumber(const XmlNode* node, T& out)
{
    std::string text;
    if (!ReadText(node, text))
        return false;
    const std::string_view number = Trimmed(text);
    if (number.empty())
        return false;
    const char* end = number.data() + number.size();
    const std::from_chars_result parsed = std::from_chars(number.data(), end, out);
    return parsed.ec == std::errc() && parsed.ptr == end;
}

bool ReadValue(const XmlNode* node, PlistValue& out);

bool ReadArray(const XmlNode* node, PlistValue& out)
{
    out.type = PlistValue::Type::Array;
    for (const XmlNode* child = node->first_node(); child; child = child->next_sibling()) {
        PlistValue item;
        if (!ReadValue(child, item))
            return false;
        out.array.push_back(std::move(item));
    }
    return true;
}

bool ReadDict(const XmlNode* node, PlistValue& out)
{
    out.type = PlistValue::Type::Dict;
    const XmlNode* child = node->first_node();
    while (child) {
        if (!IsElement(child) || Name(child) != "key")
            return false;
        std::string key;
        if (!ReadText(child, key))
            return false;
        const XmlNode* valueNode = child->next_sibling();
        if (!valueNode)
            return false;
        PlistValue value;
        if (!ReadValue(valueNode, value))
            return false;
        out.dict[key] = std::move(value);
        child = valueNode->next_sibling();
    }
    return true;
}

bool ReadValue(const XmlNode* node, PlistValue& out)
{
    if (!IsElement(node))
        return false;
    const std::string_view name = Name(node);
    if (name == "string") {
        out.type = PlistValue::Type::String;
        return ReadText(node, out.string);
    }
    if (name == "integer") {
        out.type = PlistValue::Type::Integer;
        return ParseNumber(node, out.integer);
    }
    if (name == "real") {
        out.type = PlistValue::Type::Real;
        return ParseNumber(node, out.real);
    }
    if (name == "true" || name == "false") {
        out.type = PlistValue::Type::Boolean;
        out.boolean = name == "true";
        return node->first_node() == nullptr;
    }
    if (name == "array")
        return ReadArray(node, out);
    if (name == "dict")
        return ReadDict(node, out);
    return false;
}

// The single root element's dict, inside an optional <plist>.
const XmlNode* RootDict(const rapidxml::xml_document<char>& document)
{
    const XmlNode* root = document.first_node();
    if (!root || root->next_sibling())
        return nullptr;
    if (Name(root) == "plist") {
        root = root->first_node();
        if (!root || root->next_sibling())
            return nullptr;
    }
    return IsElement(root) && Name(root) == "dict" ? root : nullptr;
}

std::unique_ptr<PlistValue> Parse(const char* text, size_t size)
{
    // rapidxml parses in place and stops at the first zero: it gets a
    // terminated copy, and a zero inside the text is not XML.
    if (!text || size == 0 || std::memchr(text, '\0', size))
        return nullptr;
    std::vector<char> copy(text, text + size);
    copy.push_back('\0');
    if (!NestsWithinLimit(copy.data()))
        return nullptr;
    // The document holds its first 64 KiB of nodes inline: too large for a
    // loader thread's stack.
    auto document = std::make_unique<rapidxml::xml_document<char>>();
    document->parse<kXmlFlags>(copy.data());
    const XmlNode* dictNode = RootDict(*document);
    if (!dictNode)
        return nullptr;
    auto dict = std::make_unique<PlistValue>();
    if (!ReadDict(dictNode, *dict))
        return nullptr;
    return dict;
}

} // namespace

const PlistValue* PlistValue::find(const std::string& key) const
{
    if (type != Type::Dict)
        return nullptr;
    const auto found = dict.find(key);
    return found == dict.end() ? nullptr : &found->second;
}

const std::string& PlistValue::asString() const
{
    static const std::string s_empty;
    return type == Type::String ? string : s_empty;
}

std::unique_ptr<PlistValue> ParsePlistDictionary(const char* text, size_t size)
{
    // Malformed XML throws rapidxml::parse_error; memory running out throws
    // too. Neither leaves the engine.
    try {
        return Parse(text, size);
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::unique_ptr<PlistValue> ReadPlistDictionary(const std::string& path)
{
    const FileData data = FileUtils::getInstance()->getFileData(path);
    if (!data)
        return nullptr;
    return ParsePlistDictionary(reinterpret_cast<const char*>(data.bytes.get()), data.size);
}

} // namespace engine
