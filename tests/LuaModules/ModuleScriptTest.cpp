#include "ModuleScriptTest.h"

namespace {

const char kHelpers[] = "function hex(s)\n"
                        "  return (s:gsub('.', function(c) return string.format('%02x', c:byte()) end))\n"
                        "end\n"
                        "function errorof(f)\n"
                        "  local ok, message = pcall(f)\n"
                        "  if ok then return 'no error' end\n"
                        "  return tostring(message)\n"
                        "end\n";

} // namespace

void ModuleScriptTest::SetUp()
{
    m_host = std::make_unique<LuaHost>();
    ASSERT_TRUE(m_host->Ready());
    ASSERT_EQ(Run(kHelpers), "");
}

void ModuleScriptTest::TearDown()
{
    m_host.reset();
}
