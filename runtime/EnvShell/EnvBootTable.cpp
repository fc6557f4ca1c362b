/*
 * Walks a caller's vector of rows in three ways: running one phase, running the releases, or
 * listing the step names without running anything. Booting follows table order and stops at the
 * first checked failure, while releasing and the listing's teardown part share one rank-sorted
 * view, so the two agree on order. Nothing here records which rows have run.
 */
#include "EnvBootTable.h"

#include "QoCheck.h"

#include <algorithm>
#include <cstring>

namespace {

// The listing follows this order, and a row whose phase is not named here is left out of it,
// though RunBootPhase would still match it.
const char* const kPhases[]
    = { "Launch", "InitEngine", "OnInit", "OnProcess", "ReloadAll", "OnDestroy", "Root" };
const char* const kTeardownPhase = "OnDestroy";

bool InPhase(const EnvBootRow& row, const char* phase)
{
    return std::strcmp(row.szPhase, phase) == 0;
}

// Rows with a release, by rank; rows of equal rank keep their table order.
std::vector<const EnvBootRow*> ReleaseOrder(const std::vector<EnvBootRow>& rows)
{
    // These point into the caller's vector, so the result is valid only while that vector is
    // neither changed nor destroyed.
    std::vector<const EnvBootRow*> order;
    for (const EnvBootRow& row : rows) {
        if (row.nReleaseRank > 0)
            order.push_back(&row);
    }
    std::stable_sort(order.begin(), order.end(),
        [](const EnvBootRow* a, const EnvBootRow* b) { return a->nReleaseRank < b->nReleaseRank; });
    return order;
}

bool RunStep(
    EnvBootRow::Run run, const char* check, const char* path, int line, const EnvBootContext& context)
{
    if (!run)
        return true;
    const bool bDone = run(context);
    if (bDone || !check)
        return true;
    QO_CHECK_LINE_AT(check, path, line);
    return false;
}

} // namespace

EnvBootRow& EnvBootRow::Runs(Run runStep, const char* check)
{
    run = runStep;
    szCheck = check;
    return *this;
}

EnvBootRow& EnvBootRow::Inits(const char* step, Run initStep, const char* check)
{
    szInitStep = step;
    init = initStep;
    szInitCheck = check;
    return *this;
}

EnvBootRow& EnvBootRow::Releases(int rank, Release releaseStep, const char* step)
{
    nReleaseRank = rank;
    release = releaseStep;
    szReleaseStep = step;
    return *this;
}

bool RunBootPhase(
    const std::vector<EnvBootRow>& rows, const char* phase, const char* path, const EnvBootContext& context)
{
    for (const EnvBootRow& row : rows) {
        if (!InPhase(row, phase))
            continue;
        // The creation step goes first because the init step may fetch the object it made; a
        // checked failure here skips both that init and all later rows.
        if (!RunStep(row.run, row.szCheck, path, row.nLine, context))
            return false;
        if (!RunStep(row.init, row.szInitCheck, path, row.nLine, context))
            return false;
    }
    return true;
}

void RunReleases(const std::vector<EnvBootRow>& rows, CEnvRoot& root)
{
    // Releases are called even for rows a stopped boot never reached, so each must cope with that.
    for (const EnvBootRow* row : ReleaseOrder(rows)) {
        if (row->release)
            row->release(root);
    }
}

std::vector<EnvBootStep> ListBootSteps(const std::vector<EnvBootRow>& rows)
{
    std::vector<EnvBootStep> steps;
    for (const char* phase : kPhases) {
        // Teardown steps are picked by rank, not phase: the CNetMgr row belongs to "OnInit" but
        // with rank 2 is listed here again, second after CEngineDelegate.
        if (std::strcmp(phase, kTeardownPhase) == 0) {
            for (const EnvBootRow* row : ReleaseOrder(rows))
                steps.push_back({ phase, row->szReleaseStep ? row->szReleaseStep : row->szStep });
            continue;
        }
        for (const EnvBootRow& row : rows) {
            if (!InPhase(row, phase))
                continue;
            steps.push_back({ phase, row.szStep });
            if (row.szInitStep)
                steps.push_back({ phase, row.szInitStep });
        }
    }
    return steps;
}
