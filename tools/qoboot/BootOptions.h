#pragma once
// Command line of the boot smoke host.

#include <string>

struct BootOptions {
    enum class Clock { Real, Sim60 };

    std::string strResPath;
    std::string strDocPath; // ends with '/'
    std::string strOperatorPath;
    int nWidth = 720;
    int nHeight = 1280;
    int nVersion = 1;
    std::string strVersionName = "1.0";
    std::string strPackage = "com.velmora.qo";
    std::string strDeviceId = "qoboot-device";
    std::string strDeviceName = "qoboot";
    long nFrames = 300;
    Clock eClock = Clock::Sim60;
    bool bHelp = false;
};

// Fills `out` from argv; false with a message in `error` on a bad command line.
bool ParseBootOptions(int argc, char** argv, BootOptions& out, std::string& error);
const char* BootUsage();
