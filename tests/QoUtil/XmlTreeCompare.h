/*
 * Walks two CQoXmlNode trees side by side, depth first, and stops at the first difference, which
 * it describes in the returned assertion result for use with EXPECT_TRUE.
 */
#pragma once
// Whole-tree comparison for XML tests: type, name, value, attributes in order
// and children in order, recursively.

#include "QoXml.h"

#include <gtest/gtest.h>

inline ::testing::AssertionResult SameTree(const CQoXmlNode& a, const CQoXmlNode& b)
{
    if (a.GetType() != b.GetType() || a.GetName() != b.GetName() || a.GetValue() != b.GetValue())
        return ::testing::AssertionFailure()
            << "node <" << a.GetName() << "> type " << a.GetType() << " value '" << a.GetValue() << "' vs <"
            << b.GetName() << "> type " << b.GetType() << " value '" << b.GetValue() << "'";
    // Equal counts are settled before the loop, so an index taken from a is valid for b as well;
    // the children are handled the same way.
    if (a.GetAttrSize() != b.GetAttrSize())
        return ::testing::AssertionFailure()
            << "<" << a.GetName() << "> attribute count " << a.GetAttrSize() << " vs " << b.GetAttrSize();
    for (unsigned i = 0; i < a.GetAttrSize(); ++i) {
        if (a.GetAttrName(i) != b.GetAttrName(i) || a.GetAttrValue(i) != b.GetAttrValue(i))
            return ::testing::AssertionFailure()
                << "<" << a.GetName() << "> attribute " << i << ": " << a.GetAttrName(i) << "='"
                << a.GetAttrValue(i) << "' vs " << b.GetAttrName(i) << "='" << b.GetAttrValue(i) << "'";
    }
    if (a.GetSize() != b.GetSize())
        return ::testing::AssertionFailure()
            << "<" << a.GetName() << "> child count " << a.GetSize() << " vs " << b.GetSize();
    for (unsigned i = 0; i < a.GetSize(); ++i) {
        ::testing::AssertionResult child = SameTree(*a.GetNode(i), *b.GetNode(i));
        // Passed up unchanged, so the message names the node that differs and not its ancestors.
        if (!child)
            return child;
    }
    return ::testing::AssertionSuccess();
}
