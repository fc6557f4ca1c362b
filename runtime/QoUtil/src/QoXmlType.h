#pragma once
// Node types between the framework's tree and rapidxml's. Both number them
// alike; anything unknown is treated as data.

#include "QoXml.h"

#include <rapidxml/rapidxml.hpp>

inline bool QoXmlKnownType(int type)
{
    return type >= QOXML_DOCUMENT && type <= QOXML_PI;
}

inline int Type2Xml(rapidxml::node_type type)
{
    const int number = static_cast<int>(type);
    return QoXmlKnownType(number) ? number : QOXML_DATA;
}

inline rapidxml::node_type Type2Rapid(int type)
{
    return QoXmlKnownType(type) ? static_cast<rapidxml::node_type>(type) : rapidxml::node_data;
}
