#pragma once
// The environment root's lifecycle as one table: every step is a row naming
// its phase, what it runs and the condition text its check line carries when
// it fails; a manager's row also runs its Init and says when the teardown
// releases it (rank 1 first). The same rows create the managers, release them
// and list the steps, so a new manager is one row. Game thread only.

#include "IEnvAdapter.h"

#include <vector>

class CEnvRoot;

// What the boot steps work from.
struct EnvBootContext {
    const IEnvAdapter::EnvInfo& rInfo;
    const StringT& strPatchPath; // the document folder followed by "Patch/"
    CEnvRoot& root;
};

// One step of the lifecycle as the step listing shows it.
struct EnvBootStep {
    const char* szPhase; // "Launch", "InitEngine", "OnInit", "OnProcess", "ReloadAll", "OnDestroy", "Root"
    const char* szStep;
};

struct EnvBootRow {
    // Answers whether the step succeeded.
    using Run = bool (*)(const EnvBootContext&);
    using Release = void (*)(CEnvRoot&);

    // A step of `szPhase` named `szStep`, written at source line `nLine`. A row
    // that only names its step runs nothing here (the phase's own code does it).
    EnvBootRow(const char* phase, const char* step, int line)
        : szPhase(phase)
        , szStep(step)
        , nLine(line)
    {
    }
    // The step runs `run`. With a condition text it can fail; without one its
    // answer is not looked at.
    EnvBootRow& Runs(Run run, const char* check = nullptr);
    // The manager's Init, listed as `step`, right after its creation.
    EnvBootRow& Inits(const char* step, Run init, const char* check);
    // The teardown runs `release` at `rank`, listed as `step` (the row's own
    // name when null).
    EnvBootRow& Releases(int rank, Release release, const char* step = nullptr);

    const char* szPhase;
    const char* szStep;
    Run run = nullptr;
    const char* szCheck = nullptr;
    const char* szInitStep = nullptr;
    Run init = nullptr;
    const char* szInitCheck = nullptr;
    int nReleaseRank = 0; // 0: nothing to release
    Release release = nullptr;
    const char* szReleaseStep = nullptr;
    int nLine;
};

// Runs the steps of `phase` in table order. A failing
// step writes its check line with `path` and the row's line and ends the run
// with false; what earlier steps made stays in place.
bool RunBootPhase(
    const std::vector<EnvBootRow>& rows, const char* phase, const char* path, const EnvBootContext& context);

// Runs every release in rank order.
void RunReleases(const std::vector<EnvBootRow>& rows, CEnvRoot& root);

// The steps phase by phase in the order they run; the teardown's in rank order.
std::vector<EnvBootStep> ListBootSteps(const std::vector<EnvBootRow>& rows);
