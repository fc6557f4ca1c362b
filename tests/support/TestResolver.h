#pragma once
// The test program's own getaddrinfo, so no lookup leaves the machine, with a
// count of the lookups made per name. It answers by itself:
//   - names ending in ".qo.test" (".test" is reserved for testing) and
//     "localhost": the loopback address (127.0.0.1, or ::1 when only IPv6 is
//     asked for);
//   - names ending in ".invalid" (reserved never to resolve): EAI_NONAME.
// Numeric addresses go to the C library as numbers only; any other name fails
// with EAI_NONAME and a line on stderr naming it. Link the qo_test_resolver
// object library, so the definition is in the program whether or not it
// calls ResolverLookups.

#include <string>

// How many times getaddrinfo was called for `name` in this process.
int ResolverLookups(const std::string& name);
