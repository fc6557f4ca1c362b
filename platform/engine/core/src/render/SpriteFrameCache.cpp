/*
 * Loads atlas plists into a map of named sprite frames and hands the frames out by name. For an
 * atlas, the plist is read, its texture is fetched from the director's texture cache, then each
 * entry is parsed and checked against that texture by ReadFrame before a frame is made and stored.
 * A bad entry is logged and skipped, while a missing texture or frames dictionary fails the whole
 * load. The map holds one reference on each stored frame, given back when the frame is replaced or
 * the cache is emptied.
 */
#include "engine/SpriteFrameCache.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/PlistValue.h"

#include <charconv>
#include <cmath>

namespace engine {

namespace {

// Reads the brace notation of atlas values ("{x,y}", "{{x,y},{w,h}}"): decimal
// numbers with an optional sign and fraction, spaces and tabs allowed between
// any two parts, nothing else.
class BraceScanner {
public:
    // The scanner points into `text` without copying it, so the string must outlive the scanner.
    explicit BraceScanner(const std::string& text)
        : m_at(text.data())
        , m_end(text.data() + text.size())
    {
    }

    bool Take(char c)
    {
        SkipSpaces();
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    // Reads the sign by hand, since from_chars accepts no plus, and needs digits on both sides of
    // a point: "-12.5" gives -12.5, while "5." and ".5" fail. The position is not put back on
    // failure.
    bool Number(float& out)
    {
        SkipSpaces();
        bool negative = false;
        if (m_at != m_end && (*m_at == '+' || *m_at == '-')) {
            negative = *m_at == '-';
            ++m_at;
        }
        const char* digits = m_at;
        if (!SkipDigits())
            return false;
        if (m_at != m_end && *m_at == '.') {
            ++m_at;
            if (!SkipDigits())
                return false;
        }
        // from_chars, unlike strtod, ignores the locale's decimal point.
        double value = 0;
        const std::from_chars_result parsed = std::from_chars(digits, m_at, value, std::chars_format::fixed);
        if (parsed.ec != std::errc() || parsed.ptr != m_at)
            return false;
        out = static_cast<float>(negative ? -value : value);
        // Digits that fit a double can still be too large for a float; the infinity that results
        // is refused.
        return std::isfinite(out);
    }

    bool AtEnd()
    {
        SkipSpaces();
        return m_at == m_end;
    }

private:
    void SkipSpaces()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\t'))
            ++m_at;
    }

    bool SkipDigits()
    {
        const char* start = m_at;
        while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
            ++m_at;
        return m_at != start;
    }

    const char* m_at;
    const char* m_end;
};

// Stops at the first part that does not match, so `a` may already be written when the answer is
// false.
bool ScanPair(BraceScanner& scan, float& a, float& b)
{
    return scan.Take('{') && scan.Number(a) && scan.Take(',') && scan.Number(b) && scan.Take('}');
}

bool ParsePair(const std::string& text, float& a, float& b)
{
    BraceScanner scan(text);
    return ScanPair(scan, a, b) && scan.AtEnd();
}

// Reads "{{2,4},{30,40}}" as origin 2,4 and size 30 by 40. Negative numbers pass here; ReadFrame
// refuses them.
bool ParseRect(const std::string& text, Rect& rect)
{
    BraceScanner scan(text);
    return scan.Take('{') && ScanPair(scan, rect.origin.x, rect.origin.y) && scan.Take(',')
        && ScanPair(scan, rect.size.width, rect.size.height) && scan.Take('}') && scan.AtEnd();
}

// Filled step by step by ReadFrame, so the values count only when it answers an empty string.
struct FrameFields {
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size originalSize;
};

std::string Malformed(const char* key, const PlistValue& value)
{
    if (value.type == PlistValue::Type::String)
        return std::string("malformed ") + key + " \"" + value.string + "\"";
    return std::string("malformed ") + key + " (not a <string>)";
}

// Why the frame `entry` cannot be used; empty when `fields` holds it.
std::string ReadFrame(const PlistValue& entry, const Texture2D& texture, FrameFields& fields)
{
    if (entry.type != PlistValue::Type::Dict)
        return "not a <dict>";
    // All four keys are looked up first, so the dereferences below never meet a null and the
    // message names the missing key.
    for (const char* key : { "frame", "rotated", "offset", "sourceSize" }) {
        if (!entry.find(key))
            return std::string("no ") + key;
    }
    const PlistValue& frame = *entry.find("frame");
    const PlistValue& rotated = *entry.find("rotated");
    const PlistValue& offset = *entry.find("offset");
    const PlistValue& sourceSize = *entry.find("sourceSize");

    Rect& rect = fields.rect;
    if (frame.type != PlistValue::Type::String || !ParseRect(frame.string, rect) || rect.size.width < 0
        || rect.size.height < 0)
        return Malformed("frame", frame);
    if (rotated.type != PlistValue::Type::Boolean)
        return "malformed rotated (not <true/> or <false/>)";
    fields.rotated = rotated.boolean;
    if (offset.type != PlistValue::Type::String
        || !ParsePair(offset.string, fields.offset.x, fields.offset.y))
        return Malformed("offset", offset);
    Size& original = fields.originalSize;
    if (sourceSize.type != PlistValue::Type::String
        || !ParsePair(sourceSize.string, original.width, original.height) || original.width < 0
        || original.height < 0)
        return Malformed("sourceSize", sourceSize);

    // A rotated frame lies turned in the texture: its width runs down.
    const double wide = fields.rotated ? rect.size.height : rect.size.width;
    // For example, a rotated frame of size 30 by 40 at 2,4 spans x from 2 to 42 and y from 4 to
    // 34. A 42x34 texture just holds it, since touching the edge is allowed.
    const double high = fields.rotated ? rect.size.width : rect.size.height;
    if (rect.origin.x < 0 || rect.origin.y < 0 || rect.origin.x + wide > texture.getPixelsWide()
        || rect.origin.y + high > texture.getPixelsHigh())
        return "rectangle outside the " + std::to_string(texture.getPixelsWide()) + "x"
            + std::to_string(texture.getPixelsHigh()) + " texture";
    return std::string();
}

} // namespace

SpriteFrameCache::~SpriteFrameCache()
{
    removeSpriteFrames();
}

// Answers true once the entries have been walked, even if some or all of them were skipped; the
// log is the only sign of those.
bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist)
{
    const std::unique_ptr<PlistValue> root = ReadPlistDictionary(plist);
    if (!root) {
        Log("SpriteFrameCache: cannot read the atlas %s", plist.c_str());
        return false;
    }
    // Counts an atlas as soon as its plist is read, even if it then fails for lack of a texture or
    // frames.
    ++m_atlasLoads;
    const PlistValue* metadata = root->find("metadata");
    const PlistValue* textureName = metadata ? metadata->find("textureFileName") : nullptr;
    if (!textureName || textureName->type != PlistValue::Type::String || textureName->string.empty()) {
        Log("SpriteFrameCache: the atlas %s names no texture (metadata/textureFileName)", plist.c_str());
        return false;
    }
    const PlistValue* frames = root->find("frames");
    if (!frames || frames->type != PlistValue::Type::Dict) {
        Log("SpriteFrameCache: the atlas %s has no frames <dict>", plist.c_str());
        return false;
    }
    // The texture cache logs why a texture cannot be loaded.
    const std::string texturePath
        = FileUtils::getInstance()->fullPathFromRelativeFile(textureName->string, plist);
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(texturePath);
    if (!texture)
        return false;

    for (const auto& entry : frames->dict) {
        // Made anew for each entry, so values left by a rejected frame cannot reach the next one.
        FrameFields fields;
        const std::string problem = ReadFrame(entry.second, *texture, fields);
        if (!problem.empty()) {
            Log("SpriteFrameCache: skipped the frame %s of the atlas %s: %s", entry.first.c_str(),
                plist.c_str(), problem.c_str());
            continue;
        }
        // The new frame is autoreleased; the reference addSpriteFrame takes is what keeps it alive
        // in the cache.
        addSpriteFrame(
            SpriteFrame::create(texture, fields.rect, fields.rotated, fields.offset, fields.originalSize),
            entry.first);
    }
    return true;
}

// Stores the frame under `name` with a reference of the cache's own, replacing an earlier frame of
// that name. A null frame leaves the earlier one in place.
void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name)
{
    if (!frame)
        return;
    // Retained before the old one goes: the same frame may be added again.
    frame->retain();
    // For a new name operator[] inserts a null slot, hence the check before the release.
    SpriteFrame*& slot = m_frames[name];
    if (slot)
        slot->release();
    slot = frame;
}

// The pointer comes without a reference: a caller must retain the frame to keep it past its
// replacement or removal. An unknown name gives null.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const
{
    const auto found = m_frames.find(name);
    return found == m_frames.end() ? nullptr : found->second;
}

void SpriteFrameCache::removeSpriteFrames()
{
    // Emptied first, so the cache never holds a frame that is being destroyed.
    std::map<std::string, SpriteFrame*> frames;
    frames.swap(m_frames);
    for (auto& entry : frames)
        entry.second->release();
}

} // namespace engine
