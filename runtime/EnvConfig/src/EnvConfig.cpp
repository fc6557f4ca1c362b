#include "IEnvConfig.h"
#include "KFDBSystem.h"
#include "TSingleton.h"

namespace {

// The front the boot holds; the tables live in the KFDBSystem singleton.
class CEnvConfig : public IEnvConfig, public TSingleton<CEnvConfig> {
public:
    CEnvConfig() = default;
    ~CEnvConfig() override = default;
    CEnvConfig(const CEnvConfig&) = delete;
    CEnvConfig& operator=(const CEnvConfig&) = delete;

    // Missing or rejected tables are logged by the database and stay empty:
    // they do not fail the boot.
    bool Init(const StringT& resPath)
    {
        KFDBSystem* db = KFDBSystem::GetInstace();
        if (!db)
            return false;
        db->OpenAllDataFile(resPath);
        return true;
    }
};

} // namespace

bool IEnvConfig::CreateInstance(const StringT& resPath)
{
    if (!KFDBSystem::CreateInstance())
        return false;
    if (!CEnvConfig::CreateSingleton())
        return false;
    return CEnvConfig::GetSingleton()->Init(resPath);
}

IEnvConfig* IEnvConfig::GetInstance()
{
    return CEnvConfig::HasSingleton() ? CEnvConfig::GetSingleton() : nullptr;
}

void IEnvConfig::ReleaseInstance()
{
    KFDBSystem::ReleaseInstance();
    CEnvConfig::ReleaseSingleton();
}
