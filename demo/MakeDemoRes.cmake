# Makes the demo's resource folder the way a game team does: the tables of
# db/*.csv compiled by qotable against the demo's own configuration scripts,
# the script, db and ini folders packed by qopack, listed in ini/data.ini.
# cmake -DDEMO=<demo sources> -DWORK=<staging folder> -DOUT=<resource folder>
#       -DQOTABLE=<qotable> -DQOPACK=<qopack> [-DLAUNCHER=<emulator,args>] -P MakeDemoRes.cmake
# LAUNCHER (comma-separated) runs the tools of a cross build.

string(REPLACE "," ";" launcher "${LAUNCHER}")

function(run)
  execute_process(COMMAND ${launcher} ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed (${status}): ${command}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK} ${OUT})
file(MAKE_DIRECTORY ${WORK}/db ${OUT}/ini)
file(COPY ${DEMO}/script ${DEMO}/ini DESTINATION ${WORK})

file(GLOB tables ${DEMO}/db/*.csv)
foreach(csv IN LISTS tables)
  get_filename_component(table ${csv} NAME_WE)
  run(${QOTABLE} build --scripts ${WORK} --table ${table} ${csv} ${WORK}/db/${table}.sql)
endforeach()
foreach(package script db ini)
  run(${QOPACK} create ${OUT}/${package}.pak ${WORK} ${package})
endforeach()
file(WRITE ${OUT}/ini/data.ini "script.pak\ndb.pak\nini.pak\n")
