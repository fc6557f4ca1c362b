#pragma once
// The device values the host pushes through the engine's Java bridge before
// the renderer starts. A value never pushed reads as empty text (or 0).

#include <string>

namespace engine {

struct HostValues {
    std::string externalAssetPath;
    std::string externalDocPath;
    std::string externalOperatorPath;
    std::string packageName;
    int packageVersion = 0;
    std::string packageVersionName;
    std::string deviceId;
    std::string deviceName;
};

// The process's stored values (game thread only).
HostValues& GetHostValues();

} // namespace engine
