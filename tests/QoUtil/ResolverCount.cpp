/*
 * Replaces getaddrinfo for the program, counting calls per name under a mutex.
 */
#include "ResolverCount.h"

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <netdb.h>

namespace {

std::mutex g_mutex;
std::map<std::string, int> g_lookups;

} // namespace

int ResolverLookups(const std::string& name)
{
    std::lock_guard<std::mutex> hold(g_mutex);
    auto found = g_lookups.find(name);
    return found == g_lookups.end() ? 0 : found->second;
}

extern "C" int getaddrinfo(
    const char* name, const char* service, const struct addrinfo* hints, struct addrinfo** result)
{
    using Resolver = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    // RTLD_NEXT finds the definition after this one; a plain lookup could return this function and
    // recurse.
    static const Resolver library = reinterpret_cast<Resolver>(dlsym(RTLD_NEXT, "getaddrinfo"));
    {
        // Released before the real lookup, so a slow one does not block other threads.
        std::lock_guard<std::mutex> hold(g_mutex);
        // Calls without a host name are counted under "".
        ++g_lookups[name ? name : ""];
    }
    return library ? library(name, service, hints, result) : EAI_FAIL;
}
