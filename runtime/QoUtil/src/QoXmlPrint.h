#pragma once
// Prints a tree as rapidxml's printer does with its default flags (one node per
// line, tab indentation, entity expansion), except that every attribute after
// the first of a tag starts its own line indented by two tabs.

#include "QoXml.h"

void QoXmlPrint(const CQoXmlNode& node, StringT& out);
