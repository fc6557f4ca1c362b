#include "xmlTree.h"

#include "xmlCodes.h"
#include "xmlDepth.h"

#include <cstring>
#include <new>
#include <rapidxml/rapidxml.hpp>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

struct XmlBox {
    char* pText;
    rapidxml::xml_document<>* pDoc;
};

namespace {

// Entities are left to XmlPushDecoded, which knows the registered codes;
// rapidxml trims the text and refuses an end tag that names another element.
const int kParseFlags = rapidxml::parse_no_entity_translation | rapidxml::parse_trim_whitespace
    | rapidxml::parse_validate_closing_tags;

struct ParseFailure {
    const char* szWhat; // static text
    size_t nOffset;
};

void ReleaseBox(XmlBox* box)
{
    delete box->pDoc;
    box->pDoc = nullptr;
    delete[] box->pText;
    box->pText = nullptr;
}

int CollectBox(lua_State* L)
{
    ReleaseBox(static_cast<XmlBox*>(lua_touserdata(L, 1)));
    return 0;
}

// rapidxml reports by exception: none leaves this frame, which calls no Lua.
bool Parse(XmlBox* box, ParseFailure& failure)
{
    try {
        box->pDoc = new rapidxml::xml_document<>();
        box->pDoc->parse<kParseFlags>(box->pText);
        return true;
    } catch (const rapidxml::parse_error& e) {
        failure.szWhat = e.what();
        failure.nOffset = static_cast<size_t>(e.where<char>() - box->pText);
    } catch (const std::bad_alloc&) {
        failure.szWhat = "out of memory";
        failure.nOffset = 0;
    }
    return false;
}

// Pushes the element's table; recursion is bounded by the nesting check.
// Each level keeps its table on the stack and needs room above it for a key
// and a text buffer's pieces.
void PushElement(lua_State* L, const rapidxml::xml_node<>* node, const XmlContext& ctx, const XmlCodes& codes)
{
    luaL_checkstack(L, LUA_MINSTACK, "xml element");
    lua_newtable(L);
    lua_pushlstring(L, node->name(), node->name_size());
    lua_rawseti(L, -2, 0);
    for (const rapidxml::xml_attribute<>* a = node->first_attribute(); a; a = a->next_attribute()) {
        lua_pushlstring(L, a->name(), a->name_size());
        XmlPushDecoded(L, codes, a->value(), a->value_size());
        lua_rawset(L, -3);
    }
    lua_pushvalue(L, ctx.nMeta);
    lua_setmetatable(L, -2);

    int n = 0;
    for (const rapidxml::xml_node<>* child = node->first_node(); child; child = child->next_sibling()) {
        switch (child->type()) {
        case rapidxml::node_element:
            PushElement(L, child, ctx, codes);
            break;
        case rapidxml::node_data:
            XmlPushDecoded(L, codes, child->value(), child->value_size());
            break;
        case rapidxml::node_cdata:
            if (child->value_size() == 0)
                continue;
            lua_pushlstring(L, child->value(), child->value_size());
            break;
        default:
            continue;
        }
        lua_rawseti(L, -2, ++n);
    }
}

// Frees the box and answers nil and the message on top of the stack.
int Fail(lua_State* L, XmlBox* box)
{
    ReleaseBox(box);
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

} // namespace

void XmlOpenBoxMeta(lua_State* L)
{
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, CollectBox);
    lua_setfield(L, -2, "__gc");
}

XmlBox* XmlPushBox(lua_State* L, int nBoxMeta)
{
    XmlBox* box = static_cast<XmlBox*>(lua_newuserdata(L, sizeof(XmlBox)));
    box->pText = nullptr;
    box->pDoc = nullptr;
    lua_pushvalue(L, nBoxMeta);
    lua_setmetatable(L, -2);
    return box;
}

bool XmlBoxSetText(XmlBox* box, const char* text, size_t len)
{
    delete[] box->pText;
    box->pText = new (std::nothrow) char[len + 1];
    if (!box->pText)
        return false;
    std::memcpy(box->pText, text, len);
    box->pText[len] = '\0';
    return true;
}

int XmlPushRoot(lua_State* L, XmlBox* box, const XmlContext& ctx)
{
    if (!XmlNestingWithin(box->pText, kXmlMaxDepth)) {
        lua_pushfstring(L, "elements nest deeper than %d levels", kXmlMaxDepth);
        return Fail(L, box);
    }
    ParseFailure failure {};
    if (!Parse(box, failure)) {
        lua_pushfstring(L, "%s at offset %d", failure.szWhat, static_cast<int>(failure.nOffset));
        return Fail(L, box);
    }
    const rapidxml::xml_node<>* root = box->pDoc->first_node();
    while (root && root->type() != rapidxml::node_element)
        root = root->next_sibling();
    if (!root) {
        lua_pushliteral(L, "no element");
        return Fail(L, box);
    }
    const XmlCodes codes = XmlPushCodes(L, ctx.nCodes);
    PushElement(L, root, ctx, codes);
    ReleaseBox(box);
    return 1;
}
