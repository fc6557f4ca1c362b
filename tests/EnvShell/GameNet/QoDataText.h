#pragma once
// Values and buffers as short texts, so a test states and compares them at a
// glance: nil, 5, 5L, 2.5f, true, "abc", [1,2], {a=1,b=[]}; bytes as "0B 00 00".

#include "GameNet/QoData.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// A new array holding copies of `elements`, a new map holding the entries
// (added with AddChild, so keys are lower-cased and the first of a repeated
// key stays).
QoData ArrayOf(std::initializer_list<QoData> elements);
QoData MapOf(std::initializer_list<std::pair<const char*, QoData>> entries);

std::string DataText(const QoData& data);
// Space-separated upper-case hex pairs.
std::string HexText(const std::vector<char>& bytes);
// The bytes of "0C 01 61" (spaces optional).
std::vector<char> HexBytes(const std::string& hex);
// Containers nested in `data`, counting `data` itself when it is one.
int NestingDepth(const QoData& data);
