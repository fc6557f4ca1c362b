# The desktop launcher end to end on the demo resources: host events from an
# events file reach the demo scripts (their print lines) in causal order, a
# sprite of the packaged atlas reaches the scene at the scripts' start, the
# scripts' own login request reaches the simulated SDK and its answer comes
# back through OnLogin on the next frame, the background frames are not
# rendered, the log file is reported; a bad events file is refused with its
# line. Plain builds only: an instrumented library cannot be loaded into an
# uninstrumented JVM.
# cmake -DJAVA=... -DJAR=... -DLIB=... -DRES=... -DWORK=... -P LauncherRun.cmake

function(expect_in_order text)
  set(rest "${text}")
  foreach(expected IN LISTS ARGN)
    string(FIND "${rest}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "missing (or out of order): ${expected}\n--- output:\n${text}")
    endif()
    string(LENGTH "${expected}" length)
    math(EXPR after "${at} + ${length}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
  endforeach()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/events.txt [[
# comment and blank line

frame 3 login 5 abc def
frame 8 touch down 10 20
frame 12 background
frame 18 foreground
frame 22 keyboard show 420
frame 26 log launcher test line
]])
execute_process(
  COMMAND ${JAVA} -Dqo.library=${LIB} -jar ${JAR} --res ${RES} --doc ${WORK}/doc --frames 30
    --events ${WORK}/events.txt --device-id dev-42
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "launcher failed (${status}):\n${out}\n${err}")
endif()
expect_in_order("${out}"
  "HostAdapter: OnSysStartup()\nHostAdapter: sprite demo_red 0,0,24,16\n"
  "HostAdapter: settings saved (player true, device true): GV_MUSICVAL \"80\" now, \"40\" from the next start\n"
  "host: doLogin(demo-account)\nHostAdapter: login requested for \"demo-account\": true\n"
  "HostAdapter: SpriteMap record \"demo_green\": plist \"ui/demo_atlas.plist\" (4 records)\n"
  "HostAdapter: file ini/strres.ini: \"1001=Qo runtime smoke boot\\n\"\n"
  "HostAdapter: OnDeviceToken(1, \"dev-42\")"
  "host: -> OnLogin(0, desktop-user)\nHostAdapter: OnLogin(0, \"desktop-user\")"
  "host: frame 3: login 5 abc def"
  "HostAdapter: OnLogin(5, \"abc def\")"
  "host: frame 8: touch down 10 20"
  "HostAdapter: CheckOperate()"
  "host: frame 12: background"
  "host: frame 18: foreground"
  "HostAdapter: OnEnterBackground()"
  "HostAdapter: OnEnterForeground()"
  "host: frame 22: keyboard show 420"
  "HostAdapter: OnKeyboardInput(420)"
  "host: 30 host frames, 24 rendered"
  "log file: ${WORK}/doc/")
string(REGEX MATCH "log file: ([^ ]+) \\(" found "${out}")
file(READ ${CMAKE_MATCH_1} log)
expect_in_order("${log}" "launcher test line -- ")

file(WRITE ${WORK}/bad.txt "frame 2 login 0 ok\nframe 0 logout\n")
execute_process(
  COMMAND ${JAVA} -Dqo.library=${LIB} -jar ${JAR} --res ${RES} --doc ${WORK}/doc --events ${WORK}/bad.txt
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "a bad events file gave ${status}:\n${out}\n${err}")
endif()
expect_in_order("${err}" "qohost: ${WORK}/bad.txt:2: frames count from 1")
