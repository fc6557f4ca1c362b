# Makes the demo's resource folder the way a game team does: the tables of
# db/*.csv compiled by qotable against the demo's own configuration scripts,
# the ui atlas written by qoatlas, the script, db, ini and ui folders packed by
# qopack, listed in ini/data.ini.
# cmake -DDEMO=<demo sources> -DWORK=<staging folder> -DOUT=<resource folder>
#       -DQOTABLE=<qotable> -DQOPACK=<qopack> -DQOATLAS=<qoatlas> [-DLAUNCHER=<emulator,args>]
#       -P MakeDemoRes.cmake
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
# db/SpriteMap.csv maps the atlas's frame names to ui/demo_atlas.plist.
run(${QOATLAS} ${WORK}/ui demo_atlas)
foreach(package script db ini ui)
  run(${QOPACK} create ${OUT}/${package}.pak ${WORK} ${package})
endforeach()
file(WRITE ${OUT}/ini/data.ini "script.pak\ndb.pak\nini.pak\nui.pak\n")
