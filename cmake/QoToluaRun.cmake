# Runs tolua++ for one binding (cmake -P, from qo_tolua_binding), in the
# package's folder:
#   -DTOLUA=<generator> -DNAME=<package name> -DPKG=<.pkg file> -DOUTPUT=<.cpp>
# Writes <OUTPUT>.d, the files the package pulls in, so editing or adding a
# fragment regenerates the binding without configuring again.
#
# tolua++ answers 0 even when the package does not parse; it then writes no
# output, so a missing output is the failure. It writes to a scratch file first:
# a failed run must not leave the previous binding looking current.
cmake_minimum_required(VERSION 3.24)

# The files `pkg` pulls in through $pfile, $cfile, $hfile, $ifile and $lfile,
# fragments of fragments included, appended to the list named `out`. tolua++
# resolves every one of them from its working folder.
function(qo_tolua_inputs pkg out)
  set(found ${${out}})
  file(STRINGS ${pkg} lines REGEX "^[ \t]*\\$[pchil]file[ \t]")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*\\$([pchil])file[ \t]+\"([^\"]+)\"")
      continue()
    endif()
    set(kind ${CMAKE_MATCH_1})
    get_filename_component(input ${CMAKE_MATCH_2} ABSOLUTE)
    # A missing file is tolua++'s to report.
    if(NOT EXISTS ${input} OR input IN_LIST found)
      continue()
    endif()
    list(APPEND found ${input})
    if(kind STREQUAL "p")
      qo_tolua_inputs(${input} found)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(scratch ${OUTPUT}.part)
file(REMOVE ${scratch})
execute_process(
  COMMAND ${TOLUA} -n ${NAME} -o ${scratch} ${PKG}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE said
  ERROR_VARIABLE said)
if(NOT status EQUAL 0 OR NOT EXISTS ${scratch})
  file(REMOVE ${scratch} ${OUTPUT})
  message(FATAL_ERROR "tolua++ could not generate the ${NAME} binding from ${PKG}:\n${said}")
endif()
if(said)
  message("${said}")
endif()

# Every number the generated code converts goes through QoLuaNumber
# (QoLuaNumber.h, forced into the compiled binding): tolua++'s plain casts are
# undefined for -1, 2^40 or NaN into an unsigned type. The casts take the forms
#   (T)  tolua_tonumber(tolua_S,2,0)          parameters, fields, defaults
#   (E) (int)  tolua_tonumber(tolua_S,2,0)    enums
#   (int)tolua_tonumber(tolua_S,2,0)          array indices
#   (T)  tolua_tofieldnumber(tolua_S,2,i+1,0) array parameters
# with a default that may hold one level of parentheses. A form this does not
# know would stay a plain cast: every conversion must be rewritten, or the
# binding fails.
file(READ ${scratch} binding)
string(REGEX MATCHALL "tolua_to(field)?number\\(" conversions "${binding}")
list(LENGTH conversions conversion_count)
string(REGEX REPLACE
  "\\(([A-Za-z_ :][A-Za-z0-9_ :]*)\\) *(\\(int\\) *)?(tolua_to(field)?number\\(tolua_S,([^()]|\\([^()]*\\))*\\))"
  "QoLuaNumber<\\1>(\\3)" binding "${binding}")
string(REGEX MATCHALL "QoLuaNumber<[^>]+>\\(tolua_to(field)?number\\(" rewritten "${binding}")
list(LENGTH rewritten rewritten_count)
# A cast left in front of a rewritten conversion is a form not known either.
string(REGEX MATCH "\\) *QoLuaNumber<" cast_left "${binding}")
if(NOT rewritten_count EQUAL conversion_count OR cast_left)
  file(REMOVE ${scratch} ${OUTPUT})
  message(FATAL_ERROR "The ${NAME} binding has a number conversion that cannot be routed through "
    "QoLuaNumber (${conversion_count} conversions, ${rewritten_count} rewritten): tolua++ wrote a cast "
    "this runner does not know.")
endif()
file(WRITE ${scratch} "${binding}")

# The package itself is listed too: ninja takes a depfile without inputs for a
# missing one and would regenerate the binding on every build.
set(inputs ${PKG})
qo_tolua_inputs(${PKG} inputs)
set(depfile "${OUTPUT}:")
foreach(input IN LISTS inputs)
  string(REPLACE " " "\\ " input "${input}")
  string(APPEND depfile " ${input}")
endforeach()
file(WRITE ${OUTPUT}.d "${depfile}\n")
file(RENAME ${scratch} ${OUTPUT})
