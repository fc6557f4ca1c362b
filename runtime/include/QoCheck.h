#pragma once
// Assertion and check lines, the two kinds of diagnostic every module writes.
//
// Assertion line: "*ASSERT(cond) in <line> line of <path>*" — an internal
// expectation failed; execution continues.
// Check line: "*IF_NOT(cond)* in <path>, <line>" — a guarded step failed; the
// caller returns its failure value.
//
// <path> is the source file's path below runtime/ without its extension
// ("QoBase/src/QoMemery"). The build maps the runtime/ prefix of __FILE__ away
// (-fmacro-prefix-map), and QO_SOURCE_PATH drops the extension at compile time,
// so no file spells its own path.
//
// The assertion's condition text becomes part of a printf format: conditions
// must not contain '%'.

#include "QoLog.h"

#include <cstddef>

namespace Qo {
namespace detail {

template <std::size_t N> struct SourcePath {
    char text[N] = {};
    constexpr explicit SourcePath(const char (&file)[N])
    {
        std::size_t end = N - 1;
        for (std::size_t i = N - 1; i > 0; --i) {
            if (file[i - 1] == '.') {
                end = i - 1;
                break;
            }
            if (file[i - 1] == '/')
                break;
        }
        for (std::size_t i = 0; i < end; ++i)
            text[i] = file[i];
    }
};

} // namespace detail
} // namespace Qo

// The current file's path as the log lines carry it, a constant C text.
#define QO_SOURCE_PATH                                                                                       \
    ([]() -> const char* {                                                                                   \
        static constexpr ::Qo::detail::SourcePath<sizeof(__FILE__)> kPath(__FILE__);                         \
        return kPath.text;                                                                                   \
    }())

// Writes the assertion line for `cond` when it is false; execution continues.
#define QO_ASSERT(cond)                                                                                      \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::WriteLog("*ASSERT(" #cond ") in %d line of %s*", __LINE__, QO_SOURCE_PATH);                    \
    } while (0)

// QO_ASSERT with an explicit source path, for lines that carry the path of a
// declaring header rather than of the file holding the code.
#define QO_ASSERT_AT(cond, path)                                                                             \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::WriteLog("*ASSERT(" #cond ") in %d line of %s*", __LINE__, (path));                            \
    } while (0)

// Writes the check line with the given condition text at this file and line.
#define QO_CHECK_LINE(text) ::WriteLog("*IF_NOT(%s)* in %s, %d", (text), QO_SOURCE_PATH, __LINE__)

// The check line with an explicit path and line, for code that runs steps
// written elsewhere (a table row records the path and line it was written at).
#define QO_CHECK_LINE_AT(text, path, line) ::WriteLog("*IF_NOT(%s)* in %s, %d", (text), (path), (line))

// `QO_IF_NOT(cond) { ...failure path... }`: writes the check line for `cond`
// when it is false and runs the block.
#define QO_IF_NOT(cond) if (!(cond) && (QO_CHECK_LINE(#cond), true))

// The same with a condition text given explicitly, for lines whose text is not
// the expression that is evaluated.
#define QO_IF_NOT_TEXT(cond, text) if (!(cond) && (QO_CHECK_LINE(text), true))

// Writes the check line and returns `ret` when `cond` is false.
#define QO_IF_NOT_RETURN(cond, ret)                                                                          \
    do {                                                                                                     \
        QO_IF_NOT_TEXT(cond, #cond) return ret;                                                              \
    } while (0)
