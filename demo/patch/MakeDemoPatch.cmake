# Makes the demo's patch folder the way a studio publishes patches: each file
# at the path the game reads it under, and beside it NAME.md5, md5sum's line
# for it, which the game checks the download against. The one file is a few
# hundred KiB of text, so at the patch server's rate its download spans
# seconds of the run.
# cmake -DOUT=<patch folder> -DMD5SUM=<md5sum> -P MakeDemoPatch.cmake

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/ini)

set(text "Qo demo patch: notices served by the patch server, installed in the patch folder.\n")
foreach(line RANGE 1 3000)
  string(APPEND text "notice ${line}: downloaded to a temporary name, checked against its digest, renamed into place\n")
endforeach()
file(WRITE ${OUT}/ini/notice.txt "${text}")

execute_process(COMMAND ${MD5SUM} notice.txt WORKING_DIRECTORY ${OUT}/ini
  OUTPUT_FILE ${OUT}/ini/notice.txt.md5 RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "failed (${status}): ${MD5SUM} notice.txt")
endif()
