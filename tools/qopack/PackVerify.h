#pragma once
// Structural check of a package: everything a damaged or hand-edited package
// can get wrong, each problem reported as one line.

#include "PackSource.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qopack {

using ProblemSink = std::function<void(const std::string& line)>;

// Checks the header, the index's place in the file, that every entry lies
// inside the file, overlaps between the header, the index and the entries,
// duplicate ids, and (in a package with qopack's magic) each entry's CRC-32.
// Returns the number of problems passed to `sink`; 0 means clean.
uint64_t VerifyPackage(const PackSource& source, const ProblemSink& sink);

} // namespace qopack
