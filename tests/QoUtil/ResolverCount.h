#pragma once
// Counts the system resolver's lookups made by this test program. The program
// defines getaddrinfo itself, counting each call and handing it on to the C
// library's, so a test can see whether a name was resolved again.

#include <string>

int ResolverLookups(const std::string& name);
