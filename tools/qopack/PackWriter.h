#pragma once
// Writing a package and its manifest from collected files.

#include "PackTree.h"

#include <string>
#include <vector>

namespace qopack {

// Writes the package to `out` and the manifest to ManifestPath(out), each
// under a temporary name renamed into place once both are complete. Sizes and
// checksums are those of the bytes actually copied. False with a one-line
// reason when a file cannot be read or the package would pass 4 GiB.
bool WritePackage(const std::string& out, const std::vector<SourceFile>& files, std::string& error);

} // namespace qopack
