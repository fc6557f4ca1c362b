#pragma once
// Runs test scripts in the real Lua host (CQoLua initialised, so the modules
// are opened as the game sees them), with two script helpers:
//   hex(s)        the bytes of s as lower-case hex
//   errorof(f)    the error f raises, or "no error"

#include "LuaHost.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

class ModuleScriptTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // "" when `source` ran, otherwise the error text the host logged.
    std::string Run(const std::string& source) { return m_host->Run(source); }
    // tostring(expression), or the error text when it fails.
    std::string Eval(const std::string& expression) { return m_host->Eval(expression); }

private:
    std::unique_ptr<LuaHost> m_host;
};
