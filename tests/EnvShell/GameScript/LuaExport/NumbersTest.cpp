// The number rule as the scripts meet it: parameters and fields of the
// generated binding convert through QoLuaNumber, and the binding runner
// refuses a binding in which a conversion escaped it.
#include "ProgramRun.h"
#include "ScriptEnvFixture.h"
#include "StrRes.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using NumbersTest = ScriptEnvFixture;

// The native side gets the saturated id: 0 for -1 and NaN, the largest
// unsigned for 2^40.
TEST_F(NumbersTest, AnUnsignedParameterSaturates)
{
    ASSERT_NE(nullptr, CStrRes::GetCurrent());
    CStrRes::GetCurrent()->SetStr(0, "zero");
    CStrRes::GetCurrent()->SetStr(4294967295u, "largest");
    CStrRes::GetCurrent()->SetStr(3, "three");
    EXPECT_EQ("", Run("assert(QoGetStr(-1) == 'zero')"));
    EXPECT_EQ("", Run("assert(QoGetStr(-0.5) == 'zero')"));
    EXPECT_EQ("", Run("assert(QoGetStr(0 / 0) == 'zero')"));
    EXPECT_EQ("", Run("assert(QoGetStr(2 ^ 40) == 'largest')"));
    EXPECT_EQ("", Run("assert(QoGetStr(1 / 0) == 'largest')"));
    EXPECT_EQ("", Run("assert(QoGetStr(3.99) == 'three')"));
}

struct FieldCase {
    const char* assigned;
    const char* read; // the field's value afterwards, as Lua prints it
};

class FieldNumbersTest : public ScriptEnvFixture {
protected:
    // Assigns each value to `field` of the object `object` evaluates to and
    // reads it back.
    void Expect(const std::string& object, const std::string& field, std::initializer_list<FieldCase> cases)
    {
        for (const FieldCase& c : cases) {
            SCOPED_TRACE(field + " = " + c.assigned);
            const std::string value = "tostring(o." + field + ")";
            EXPECT_EQ("",
                Run("local o = " + object + " o." + field + " = " + c.assigned + " assert(" + value + " == '"
                    + c.read + "', " + value + ")"));
        }
    }
};

TEST_F(FieldNumbersTest, FieldSettersConvertByTheRule)
{
    const std::string mem = "CQoUtil:GetSingleton():GetCurrentMem()";
    Expect(mem, "uMemUsed",
        { { "-1", "0" }, { "2 ^ 40", "4294967295" }, { "0 / 0", "0" }, { "7.9", "7" },
            { "4294967295", "4294967295" } });
    Expect(
        mem, "nWarningLev", { { "-2.5", "-2" }, { "2 ^ 40", "2147483647" }, { "-(2 ^ 40)", "-2147483648" } });
    Expect(mem, "fCpuUsage", { { "0.25", "0.25" }, { "1e300", "inf" }, { "-1e300", "-inf" } });
    const std::string key = "CQoUtil.SALT_KEY_INFO()";
    Expect(key, "dwTime", { { "-1", "0" }, { "2 ^ 40", "4294967295" }, { "0 / 0", "0" }, { "12.5", "12" } });
}

// A fake generator that writes `binding` as tolua++'s output.
std::string FakeGenerator(const TempDir& dir, const std::string& binding)
{
    const std::string script = dir / "generator.sh";
    WriteFileText(dir / "binding.cpp", binding);
    WriteFileText(script, "#!/bin/sh\ncp '" + dir / "binding.cpp" + "' \"$4\"\n");
    std::filesystem::permissions(
        script, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    return script;
}

ProgramRun RunBindingRunner(const TempDir& dir, const std::string& generator)
{
    WriteFileText(dir / "b.pkg", "");
    return RunProgramIn(dir.Path(), QO_CMAKE_COMMAND,
        { "-DTOLUA=" + generator, "-DNAME=b", "-DPKG=" + dir / "b.pkg", "-DOUTPUT=" + dir / "tolua_b.cpp",
            "-P", QO_TOLUA_RUNNER });
}

// tolua++'s own output for the forms the binding uses: every conversion
// reaches QoLuaNumber, enums without their int cast.
TEST(BindingRunner, RoutesEveryConversionThroughQoLuaNumber)
{
    TempDir dir;
    ASSERT_TRUE(WriteFileText(dir / "real.pkg",
        "enum Kind { KIND_A = 0 };\n"
        "struct Rec { unsigned char c; unsigned u; Kind k; float f; int a[2]; };\n"
        "int Take(unsigned n, Kind k = KIND_A, double d = 1.5, int m = -1);\n"));
    const ProgramRun run = RunProgramIn(dir.Path(), QO_CMAKE_COMMAND,
        { "-DTOLUA=" QO_TOLUA_EXECUTABLE, "-DNAME=real", "-DPKG=" + dir / "real.pkg",
            "-DOUTPUT=" + dir / "real.cpp", "-P", QO_TOLUA_RUNNER });
    ASSERT_EQ(0, run.status) << run.out << run.err;
    const std::string binding = ReadFileText(dir / "real.cpp");
    for (const char* conversion : { "self->c = (QoLuaNumber<unsigned char>(tolua_tonumber(tolua_S,2,0)))",
             "self->u = (QoLuaNumber<unsigned>(tolua_tonumber(tolua_S,2,0)))",
             "self->k = (QoLuaNumber<Kind>(tolua_tonumber(tolua_S,2,0)))",
             "self->f = (QoLuaNumber<float>(tolua_tonumber(tolua_S,2,0)))",
             "tolua_index = QoLuaNumber<int>(tolua_tonumber(tolua_S,2,0));",
             "unsigned n = (QoLuaNumber<unsigned>(tolua_tonumber(tolua_S,1,0)));",
             "Kind k = (QoLuaNumber<Kind>(tolua_tonumber(tolua_S,2,KIND_A)));",
             "double d = (QoLuaNumber<double>(tolua_tonumber(tolua_S,3,1.5)));",
             "int m = (QoLuaNumber<int>(tolua_tonumber(tolua_S,4,-1)));" })
        EXPECT_NE(std::string::npos, binding.find(conversion)) << conversion;
    EXPECT_EQ(std::string::npos, binding.find(")  tolua_tonumber("));
}

// CMake's message as one line: it wraps long messages at spaces.
std::string Unwrapped(const std::string& text)
{
    std::string line;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n';
        if (!space || (!line.empty() && line.back() != ' '))
            line += space ? ' ' : c;
    }
    return line;
}

// A cast the runner does not know fails the binding and leaves no output.
TEST(BindingRunner, FailsOnACastItCannotRoute)
{
    for (const char* binding : { "x = ((unsigned) (long)  tolua_tonumber(tolua_S,2,0));\n",
             "x = ((unsigned*)  tolua_tonumber(tolua_S,2,0));\n",
             "x = ((int)  tolua_tonumber(tolua_S,2,f(g(1))));\n" }) {
        SCOPED_TRACE(binding);
        TempDir dir;
        const ProgramRun run = RunBindingRunner(dir, FakeGenerator(dir, binding));
        EXPECT_NE(0, run.status);
        EXPECT_NE(
            std::string::npos, Unwrapped(run.err).find("tolua++ wrote a cast this runner does not know"))
            << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "tolua_b.cpp"));
    }
    TempDir dir;
    const ProgramRun run
        = RunBindingRunner(dir, FakeGenerator(dir, "x = ((int)  tolua_tonumber(tolua_S,2,(1)));\n"));
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("x = (QoLuaNumber<int>(tolua_tonumber(tolua_S,2,(1))));\n", ReadFileText(dir / "tolua_b.cpp"));
}

} // namespace
