// Any bytes given to the XML parser: it answers a tree or null, never reads
// outside the text, never lets an exception out, and the tree it builds can be
// walked and destroyed.
#include "FuzzRuntime.h"
#include "QoXml.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

size_t Walk(const CQoXmlNode* node)
{
    size_t seen = 1;
    for (unsigned i = 0; i < node->GetAttrSize(); ++i)
        seen += node->GetAttrName(i).size() + node->GetAttrValue(i).size();
    for (unsigned i = 0; i < node->GetSize(); ++i)
        seen += Walk(node->GetNode(i));
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QoFuzzStartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    CQoXmlDoc doc;
    if (doc.FromBuffer(text.data()))
        Walk(&doc);
    return 0;
}
