#pragma once
// A small owned XML tree over rapidxml: parse from a buffer or file, edit,
// save with one attribute per line. Documents are not shared between threads.

#include "StringT.h"

#include <cstddef>
#include <utility>
#include <vector>

// Node types, numbered as rapidxml numbers them.
enum {
    QOXML_DOCUMENT = 0,
    QOXML_ELEMENT = 1,
    QOXML_DATA = 2,
    QOXML_CDATA = 3,
    QOXML_COMMENT = 4,
    QOXML_DECLARATION = 5,
    QOXML_DOCTYPE = 6,
    QOXML_PI = 7,
};

class CQoXmlNode {
public:
    explicit CQoXmlNode(int type);
    // An element.
    CQoXmlNode(const StringT& name, const StringT& value);
    // Destroys the whole subtree.
    virtual ~CQoXmlNode();
    CQoXmlNode(const CQoXmlNode&) = delete;
    CQoXmlNode& operator=(const CQoXmlNode&) = delete;

    int GetType() const { return m_nType; }
    void SetType(int type) { m_nType = type; }
    const StringT& GetName() const { return m_strName; }
    void SetName(const StringT& name) { m_strName = name; }
    const StringT& GetValue() const { return m_strValue; }
    void SetValue(const StringT& value) { m_strValue = value; }
    CQoXmlNode* GetParent() const { return m_pParent; }

    unsigned GetSize() const { return static_cast<unsigned>(m_nodeVec.size()); }
    // Child i, or null.
    CQoXmlNode* GetNode(unsigned i) const;
    // Child i, or null with the check line "iIndex < m_nodeVec.size()".
    CQoXmlNode* operator[](unsigned iIndex) const;
    // First child whose name equals `name` exactly, or null.
    CQoXmlNode* GetNodeByName(const StringT& name) const;
    // Takes ownership of `child` (allocated through the tracker); null is ignored.
    void AppendNode(CQoXmlNode* child);
    void RemoveNode(unsigned i);
    void RemoveNode(const CQoXmlNode* child);
    void RemoveAllNode();
    void RemoveTree() { RemoveAllNode(); }

    unsigned GetAttrSize() const { return static_cast<unsigned>(m_attrVec.size()); }
    // Empty text out of range.
    const StringT& GetAttrName(unsigned i) const;
    const StringT& GetAttrValue(unsigned i) const;
    // The first attribute of that name, or empty text.
    const StringT& GetAttrValue(const StringT& name) const;
    // Always appends; duplicates are kept.
    void AppendAttr(const StringT& name, const StringT& value);
    void RemoveAttr(unsigned i);
    void RemoveAttr(StringT name);
    void RemoveAllAttr();

private:
    CQoXmlNode* m_pParent = nullptr;
    StringT m_strName;
    std::vector<CQoXmlNode*> m_nodeVec;
    std::vector<std::pair<StringT, StringT>> m_attrVec;
    StringT m_strValue;
    int m_nType;
};

class CQoXmlDoc : public CQoXmlNode {
public:
    // The two settings are kept but not used.
    CQoXmlDoc(bool bSetting1 = false, bool bSetting2 = false);

    // Parses a NUL-terminated writable text (modified by the parse) and appends
    // its nodes; answers the root element, or null (the parser's message is logged).
    CQoXmlNode* FromBuffer(void* lpBuffer);
    // Loads and parses a file: straight from disk, or with `bPackage` through
    // the file access layer (patch folder, resource folder, then the package).
    // Answers as FromBuffer; null when the file cannot be read.
    CQoXmlNode* Open(const StringT& strFile, bool bPackage = false);
    // Writes the tree (one attribute per line after the first) to `path`, or to
    // the path last opened when `path` is empty. The text goes to a temporary
    // file beside the target first, renamed over it once complete, so an
    // interrupted save leaves the previous file intact.
    bool Save(const StringT& path = StringT::Null);
    // A new element appended at document level.
    CQoXmlNode* CreateNode(const StringT& name, const StringT& value);

    const StringT& GetFilePath() const { return m_strFile; }
    // For secret documents: a parse failure is still logged with the parser's
    // message, but without the remaining text, which would put the secret in the log.
    void HideTextInErrors() { m_bHideText = true; }
    // The constructor's two settings, as given.
    bool GetSetting1() const { return m_bSetting1; }
    bool GetSetting2() const { return m_bSetting2; }

private:
    StringT m_strFile;
    bool m_bSetting1;
    bool m_bSetting2;
    bool m_bHideText = false;
};

// Test seam: the next file save finds room for only `bytes` bytes: a longer text
// fails after that many bytes, as on a full disk. A negative value turns the
// injection off (the default).
void QoXmlInjectWriteFailure(long bytes);
