#pragma once
// The names file written beside a package (a package holds no names): one
// "0xXXXXXXXX<TAB>path" line per file, in the package's order. Reading also
// accepts a plain list of paths, one a line, which are hashed.

#include "PackTree.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qopack {

// PKG + ".names".
std::string ManifestPath(const std::string& package);

std::string ManifestText(const std::vector<SourceFile>& files);

// Id -> path for every line of `text`. A line starting with "0x", eight hex
// digits and a tab names the path after the tab; any other non-empty line is a
// path. Ids are always recomputed from the paths; the first path of an id wins.
std::map<uint32_t, std::string> ParseNames(const std::string& text);

// ParseNames of a file; false with a reason when it cannot be read.
bool ReadNames(const std::string& path, std::map<uint32_t, std::string>& names, std::string& error);

} // namespace qopack
