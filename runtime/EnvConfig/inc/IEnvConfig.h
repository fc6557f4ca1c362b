#pragma once
// Front of the configuration database, through which the boot starts it.

#include "StringT.h"

class IEnvConfig {
public:
    virtual ~IEnvConfig() { }
    // Creates the database and opens every table of the schema found under
    // `resPath`; true also when tables are missing.
    static bool CreateInstance(const StringT& resPath);
    static IEnvConfig* GetInstance();
    // Destroys every table, then the front.
    static void ReleaseInstance();
};
