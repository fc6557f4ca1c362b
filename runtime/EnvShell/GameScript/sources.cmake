# The Lua host: the host object, callables, script helpers and the C modules
# opened for the scripts.
list(APPEND envshell_sources
  GameScript/QoLua.cpp
  GameScript/LuaModulesOpen.cpp
  GameScript/LuaExportCustomize.cpp
  GameScript/QoLuaHelperAction.cpp
  GameScript/QoLuaHelperMisc.cpp
  # the script API's native helpers
  GameScript/LuaExport/ScriptLog.cpp
  GameScript/LuaExport/LuaExportClasses.cpp)

# cjson's and lpeg's static archives are not position-independent: their
# shared libraries are linked. bitop, socket and mime link statically.
find_library(LUA51_CJSON_LIBRARY NAMES lua5.1-cjson REQUIRED)
find_library(LUA51_LPEG_LIBRARY NAMES lua5.1-lpeg REQUIRED)
find_library(LUA51_BITOP_ARCHIVE NAMES liblua5.1-bitop.a REQUIRED)
find_library(LUA51_SOCKET_ARCHIVE NAMES liblua5.1-socket.a REQUIRED)
find_library(LUA51_MIME_ARCHIVE NAMES liblua5.1-mime.a REQUIRED)
list(APPEND envshell_deps
  LuaModules
  PkgConfig::LUA51
  ${TOLUA_LIBRARY}
  ${LUA51_CJSON_LIBRARY}
  ${LUA51_LPEG_LIBRARY}
  ${LUA51_BITOP_ARCHIVE}
  ${LUA51_SOCKET_ARCHIVE}
  ${LUA51_MIME_ARCHIVE})
