#pragma once
// The script API as a game meets it: a resource folder made from this folder's
// res/ (every file packed by qopack at its relative path, res/db/*.csv compiled
// by qotable against the demo's configuration scripts, the demo's class
// library beside them), and the real environment root booted over it, so every
// manager, the database and the Lua host with its binding exist. The scripts
// see TEST_RES, TEST_DOC and TEST_PATCH (each ends with '/'), and the objects
// only native code can make: the handlers TEST_EVTFUNC_TYPE (answers the
// record's event type) and TEST_EVTFUNC_ZERO (answers 0), and TEST_EVENT_ARGS,
// a QoEvent.Args of type 3 with nData 42 and strData "data". The fixture owns
// them; the scripts hold references.

#include "QoEvent.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

struct lua_State;

class ScriptEnvFixture : public ::testing::Test {
protected:
    // Makes the resource folder once for the test program.
    static void SetUpTestSuite();
    // Boots the root over the resource folder with a fresh document folder.
    void SetUp() override;
    void TearDown() override;

    lua_State* State() const;
    const std::string& Res() const;
    std::string Doc() const { return m_doc.Path(); }
    std::string Patch() const { return m_doc.Path() + "Patch/"; }

    // Runs `source` in the host's state; "" when it ran, else the error.
    std::string Run(const std::string& source);

private:
    static std::unique_ptr<TempDir> s_res;
    static std::string s_resError;
    TempDir m_doc;
    QoEvtGlobalFuncObj m_answerType { [](QoEvtArgs& args) { return args.GetEvtType(); } };
    QoEvtGlobalFuncObj m_answerZero { [](QoEvtArgs&) { return 0; } };
    QoEvent::Args m_eventArgs { 3, 42, "data" };
};
