#include "TestResolver.h"

#include <cstdio>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>

namespace {

using Resolver = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);

// Guards the lookup counts: HTTP threads may resolve while the test thread reads them.
std::mutex g_mutex;

// Built on first use: a lookup may come before this file's globals are made.
std::map<std::string, int>& Lookups()
{
    static std::map<std::string, int> lookups;
    return lookups;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

Resolver Library()
{
    static const Resolver library = reinterpret_cast<Resolver>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return library;
}

} // namespace

int ResolverLookups(const std::string& name)
{
    std::lock_guard<std::mutex> hold(g_mutex);
    auto found = Lookups().find(name);
    return found == Lookups().end() ? 0 : found->second;
}

extern "C" int getaddrinfo(
    const char* name, const char* service, const struct addrinfo* hints, struct addrinfo** result)
{
    {
        std::lock_guard<std::mutex> hold(g_mutex);
        ++Lookups()[name ? name : ""];
    }
    const Resolver library = Library();
    if (!library)
        return EAI_FAIL;
    // Without a name the library answers the wildcard or loopback address itself.
    if (!name)
        return library(name, service, hints, result);
    const std::string host(name);
    if (EndsWith(host, ".invalid"))
        return EAI_NONAME;
    // The library is asked only for numbers: it never sends a query.
    struct addrinfo numeric = hints ? *hints : addrinfo {};
    numeric.ai_flags |= AI_NUMERICHOST;
    if (host == "localhost" || EndsWith(host, ".qo.test"))
        return library(numeric.ai_family == AF_INET6 ? "::1" : "127.0.0.1", service, &numeric, result);
    const int answer = library(name, service, &numeric, result);
    if (answer == EAI_NONAME)
        std::fprintf(
            stderr, "test resolver: \"%s\" is not a test name (*.qo.test, localhost, *.invalid)\n", name);
    return answer;
}
