/*
 * Turns a node tree into XML text by recursive descent, appending everything to one
 * caller-supplied string. PrintNode picks the output form from the node type. PrintElement writes
 * a tag and hands nested nodes to PrintChildren, which calls PrintNode again one level deeper.
 * Text and attribute values pass through Expand, while CDATA, comment, doctype and instruction
 * values are copied unchanged.
 */
#include "QoXmlPrint.h"

#include "QoXmlType.h"

namespace {

void PrintNode(const CQoXmlNode& node, int indent, StringT& out);

void Indent(int indent, StringT& out)
{
    out.append(static_cast<size_t>(indent), '\t');
}

// Writes text with markup characters as references; `keep` is copied as it is
// (the quote that does not delimit an attribute value).
void Expand(const StringT& text, char keep, StringT& out)
{
    for (const char c : text) {
        if (c == keep) {
            out += c;
            continue;
        }
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        default:
            out += c;
            break;
        }
    }
}

// The layout change happens here, while printing, so attribute values are
// never rewritten: a value holding a quote sits inside apostrophes, as-is.
void PrintAttributes(const CQoXmlNode& node, StringT& out)
{
    for (unsigned i = 0; i < node.GetAttrSize(); ++i) {
        out += i == 0 ? " " : "\n\t\t";
        out += node.GetAttrName(i);
        out += '=';
        const StringT& value = node.GetAttrValue(i);
        // The delimiter depends on the value: it's is printed as "it's", while a"b'c is printed as
        // 'a"b&apos;c'. The quote passed as `keep` must be the one that is not the delimiter, or
        // the value would end early.
        if (value.find('"') != StringT::npos) {
            out += '\'';
            Expand(value, '"', out);
            out += '\'';
        } else {
            out += '"';
            Expand(value, '\'', out);
            out += '"';
        }
    }
}

void PrintChildren(const CQoXmlNode& node, int indent, StringT& out)
{
    for (unsigned i = 0; i < node.GetSize(); ++i)
        PrintNode(*node.GetNode(i), indent, out);
}

void PrintElement(const CQoXmlNode& node, int indent, StringT& out)
{
    Indent(indent, out);
    out += '<';
    out += node.GetName();
    PrintAttributes(node, out);
    // An element collapses to a self-closing tag only when it has neither a value nor children.
    if (node.GetValue().empty() && node.GetSize() == 0) {
        out += "/>";
        return;
    }
    out += '>';
    const CQoXmlNode* first = node.GetNode(0);
    if (!first) {
        // No markup character equals '\0', so in text both kinds of quote become references too.
        Expand(node.GetValue(), '\0', out);
    } else if (node.GetSize() == 1 && Type2Rapid(first->GetType()) == rapidxml::node_data) {
        // A sole text child stays on the tag's line.
        Expand(first->GetValue(), '\0', out);
    } else {
        // With several children, or one that is not text, each goes on its own line and the
        // element's own value is not printed.
        out += '\n';
        PrintChildren(node, indent + 1, out);
        Indent(indent, out);
    }
    out += "</";
    out += node.GetName();
    out += '>';
}

void PrintNode(const CQoXmlNode& node, int indent, StringT& out)
{
    switch (Type2Rapid(node.GetType())) {
    case rapidxml::node_document:
        // A document adds no markup or depth of its own, so its children keep the caller's indent.
        PrintChildren(node, indent, out);
        break;
    case rapidxml::node_element:
        PrintElement(node, indent, out);
        break;
    case rapidxml::node_data:
        Indent(indent, out);
        Expand(node.GetValue(), '\0', out);
        break;
    case rapidxml::node_cdata:
        Indent(indent, out);
        out += "<![CDATA[" + node.GetValue() + "]]>";
        break;
    case rapidxml::node_declaration:
        Indent(indent, out);
        out += "<?xml";
        PrintAttributes(node, out);
        out += "?>";
        break;
    case rapidxml::node_comment:
        Indent(indent, out);
        out += "<!--" + node.GetValue() + "-->";
        break;
    case rapidxml::node_doctype:
        Indent(indent, out);
        out += "<!DOCTYPE " + node.GetValue() + ">";
        break;
    case rapidxml::node_pi:
        Indent(indent, out);
        out += "<?" + node.GetName() + " " + node.GetValue() + "?>";
        break;
    }
    // Ends every node, the document included, so a printed document finishes with an empty line
    // after its last child.
    out += '\n';
}

} // namespace

void QoXmlPrint(const CQoXmlNode& node, StringT& out)
{
    PrintNode(node, 0, out);
}
