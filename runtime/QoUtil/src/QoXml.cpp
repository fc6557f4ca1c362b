/*
 * Reads XML into a tree of nodes and writes such a tree back. FromBuffer has rapidxml parse the
 * text in place and copies the result into framework nodes, so the buffer and the parser can go
 * afterwards. Each parent owns and deletes its children, and the document is itself the node above
 * the top-level ones. Open loads a file for FromBuffer and remembers its path for Save, which
 * prints the tree to memory and then replaces the file.
 */
#include "QoXml.h"

#include "IQoMemery.h"
#include "QoCheck.h"
#include "QoFileAccess.h"
#include "QoFileReplace.h"
#include "QoXmlPrint.h"
#include "QoXmlType.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <memory>
#include <new>
#include <sys/stat.h>

namespace {

using RapidNode = rapidxml::xml_node<char>;

// Byte limit for the next Save of whichever document comes first; -1 means none. Save swaps it
// back to -1, so an injected failure hits one write only.
std::atomic<long> g_writeLimit { -1 };

// The tests stop at the first mismatch, so a text shorter than three bytes is not read beyond its
// NUL.
bool HasBom(const char* text)
{
    return static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB
        && static_cast<unsigned char>(text[2]) == 0xBF;
}

void LogParseFailure(const char* where, const char* what)
{
    WriteLog("QoXml : Xml parse falied! Where:%s, What:%s!", where ? where : "", what ? what : "");
}

// A framework node for a parsed one; running out of tracked memory joins the
// parse's failure path.
CQoXmlNode* NewNodeFrom(const RapidNode& source)
{
    CQoXmlNode* node = QO_NEW(CQoXmlNode, Type2Xml(source.type()));
    if (!node)
        throw std::bad_alloc();
    return node;
}

void FillNode(const RapidNode& source, CQoXmlNode& target)
{
    target.SetName(StringT(source.name(), source.name_size()));
    target.SetValue(StringT(source.value(), source.value_size()));
}

// Breadth-first copy of the parsed tree. The document's own children are
// collected in `top`, which the caller attaches once the whole copy is done.
void CopyParsed(const rapidxml::xml_document<char>& parsed, std::vector<CQoXmlNode*>& top)
{
    std::deque<std::pair<const RapidNode*, CQoXmlNode*>> pending;
    for (const RapidNode* child = parsed.first_node(); child; child = child->next_sibling()) {
        // Listed before it is filled: if copying the strings throws, FromBuffer still finds the
        // node in `top` and deletes it.
        top.push_back(NewNodeFrom(*child));
        FillNode(*child, *top.back());
        pending.emplace_back(child, top.back());
    }
    while (!pending.empty()) {
        // Both references lead to the nodes themselves, not into the queue's pair, so they outlive
        // pop_front().
        const RapidNode& source = *pending.front().first;
        CQoXmlNode& target = *pending.front().second;
        pending.pop_front();
        for (const rapidxml::xml_attribute<char>* attr = source.first_attribute(); attr;
             attr = attr->next_attribute())
            target.AppendAttr(
                StringT(attr->name(), attr->name_size()), StringT(attr->value(), attr->value_size()));
        for (const RapidNode* child = source.first_node(); child; child = child->next_sibling()) {
            CQoXmlNode* node = NewNodeFrom(*child);
            // Attached before it is filled, so that deleting the top-level ancestor also frees
            // this node when a later step throws.
            target.AppendNode(node);
            FillNode(*child, *node);
            pending.emplace_back(child, node);
        }
    }
}

} // namespace

CQoXmlNode::CQoXmlNode(int type)
    : m_nType(type)
{
}

CQoXmlNode::CQoXmlNode(const StringT& name, const StringT& value)
    : m_strName(name)
    , m_strValue(value)
    , m_nType(QOXML_ELEMENT)
{
}

CQoXmlNode::~CQoXmlNode()
{
    RemoveAllNode();
}

CQoXmlNode* CQoXmlNode::GetNode(unsigned i) const
{
    return i < m_nodeVec.size() ? m_nodeVec[i] : nullptr;
}

CQoXmlNode* CQoXmlNode::operator[](unsigned iIndex) const
{
    QO_IF_NOT_RETURN(iIndex < m_nodeVec.size(), nullptr);
    return m_nodeVec[iIndex];
}

CQoXmlNode* CQoXmlNode::GetNodeByName(const StringT& name) const
{
    for (CQoXmlNode* child : m_nodeVec) {
        if (child->m_strName == name)
            return child;
    }
    return nullptr;
}

// Takes ownership. The child is not removed from an earlier parent, so attaching it twice would
// have it deleted twice. Null is ignored, which CreateNode relies on.
void CQoXmlNode::AppendNode(CQoXmlNode* child)
{
    if (!child)
        return;
    child->m_pParent = this;
    m_nodeVec.push_back(child);
}

// Later children move down by one index, so a loop that removes by rising index skips its
// neighbour.
void CQoXmlNode::RemoveNode(unsigned i)
{
    if (i >= m_nodeVec.size())
        return;
    CQoXmlNode* child = m_nodeVec[i];
    m_nodeVec.erase(m_nodeVec.begin() + i);
    QoDelete(child);
}

// Matches by address among direct children only; a pointer found nowhere is ignored.
void CQoXmlNode::RemoveNode(const CQoXmlNode* child)
{
    for (unsigned i = 0; i < m_nodeVec.size(); ++i) {
        if (m_nodeVec[i] == child) {
            RemoveNode(i);
            return;
        }
    }
}

void CQoXmlNode::RemoveAllNode()
{
    std::vector<CQoXmlNode*> children;
    // The list is emptied first, so this node holds no dangling pointers while its children are
    // being deleted.
    children.swap(m_nodeVec);
    for (CQoXmlNode* child : children)
        QoDelete(child);
}

const StringT& CQoXmlNode::GetAttrName(unsigned i) const
{
    return i < m_attrVec.size() ? m_attrVec[i].first : StringT::Null;
}

const StringT& CQoXmlNode::GetAttrValue(unsigned i) const
{
    return i < m_attrVec.size() ? m_attrVec[i].second : StringT::Null;
}

const StringT& CQoXmlNode::GetAttrValue(const StringT& name) const
{
    for (const auto& attr : m_attrVec) {
        if (attr.first == name)
            return attr.second;
    }
    return StringT::Null;
}

// Duplicate names are kept; lookup and removal by name act on the first one.
void CQoXmlNode::AppendAttr(const StringT& name, const StringT& value)
{
    m_attrVec.emplace_back(name, value);
}

void CQoXmlNode::RemoveAttr(unsigned i)
{
    if (i < m_attrVec.size())
        m_attrVec.erase(m_attrVec.begin() + i);
}

void CQoXmlNode::RemoveAttr(StringT name)
{
    for (auto attr = m_attrVec.begin(); attr != m_attrVec.end(); ++attr) {
        if (attr->first == name) {
            m_attrVec.erase(attr);
            return;
        }
    }
}

void CQoXmlNode::RemoveAllAttr()
{
    m_attrVec.clear();
}

CQoXmlDoc::CQoXmlDoc(bool bSetting1, bool bSetting2)
    : CQoXmlNode(QOXML_DOCUMENT)
    , m_bSetting1(bSetting1)
    , m_bSetting2(bSetting2)
{
}

// The text must be writable and end with a NUL, since the parser changes it in place. The
// document's first node is returned, or null when parsing fails or the text holds no nodes.
CQoXmlNode* CQoXmlDoc::FromBuffer(void* lpBuffer)
{
    QO_IF_NOT_RETURN(lpBuffer, nullptr);
    char* text = static_cast<char*>(lpBuffer);
    if (HasBom(text))
        text += 3;
    std::vector<CQoXmlNode*> top;
    try {
        // On the heap: the parser carries a 64 KiB pool, too much for small thread stacks.
        auto parsed = std::make_unique<rapidxml::xml_document<char>>();
        // The default flags drop the XML declaration and comments, so node 0 is normally the root
        // element.
        parsed->parse<rapidxml::parse_default>(text);
        CopyParsed(*parsed, top);
    } catch (const rapidxml::parse_error& error) {
        // This handler must come before the std::exception one, its base. It has nothing to
        // delete, because parse() throws before CopyParsed has filled `top`.
        LogParseFailure(m_bHideText ? nullptr : error.where<char>(), error.what());
        return nullptr;
    } catch (const std::exception& error) {
        for (CQoXmlNode* node : top)
            QoDelete(node);
        LogParseFailure(nullptr, error.what());
        return nullptr;
    }
    // Attached only after the whole copy succeeded, so a failed parse leaves the document's tree
    // as it was.
    for (CQoXmlNode* node : top)
        AppendNode(node);
    return GetNode(0);
}

CQoXmlNode* CQoXmlDoc::Open(const StringT& strFile, bool bPackage)
{
    QO_IF_NOT_RETURN(!strFile.empty(), nullptr);
    // Set before reading, so Save has a default path even when the file could not be opened.
    m_strFile = strFile;
    if (bPackage) {
        // An empty file reads like a missing one through the file layer.
        StringT text = QoFReadAll(strFile.c_str());
        if (text.empty())
            return nullptr;
        text.push_back('\0');
        return FromBuffer(&text[0]);
    }
    FILE* file = std::fopen(strFile.c_str(), "rb");
    if (!file)
        return nullptr;
    struct stat info;
    // fopen() can succeed on a folder in read mode, and the size of a pipe or device says nothing
    // about its content; both are turned away here.
    const bool regular = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
    const size_t size = regular ? static_cast<size_t>(info.st_size) : 0;
    // The trailing () zeroes the array, and the extra byte becomes the NUL that FromBuffer needs.
    std::unique_ptr<char[]> buffer(regular ? new (std::nothrow) char[size + 1]() : nullptr);
    const bool complete = buffer && std::fread(buffer.get(), 1, size, file) == size;
    std::fclose(file);
    return complete ? FromBuffer(buffer.get()) : nullptr;
}

bool CQoXmlDoc::Save(const StringT& path)
{
    const StringT& strSaveFile = path.empty() ? m_strFile : path;
    QO_IF_NOT_RETURN(!strSaveFile.empty(), false);
    StringT text;
    try {
        QoXmlPrint(*this, text);
    } catch (const std::exception&) {
        return false;
    }
    // Reached only once printing has succeeded, so a print failure leaves the target untouched and
    // an injected limit still armed.
    return QoReplaceFile(strSaveFile, text.data(), text.size(), g_writeLimit.exchange(-1));
}

// The new node hangs directly under the document, which owns it; callers must not delete it. Null
// comes back when memory runs out.
CQoXmlNode* CQoXmlDoc::CreateNode(const StringT& name, const StringT& value)
{
    CQoXmlNode* node = QO_NEW(CQoXmlNode, name, value);
    AppendNode(node);
    return node;
}

void QoXmlInjectWriteFailure(long bytes)
{
    g_writeLimit.store(bytes < 0 ? -1 : bytes);
}
