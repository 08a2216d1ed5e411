# The shell is the ground floor: nothing under platform/ may include this
# program's context, host, tools or page. Run as `cmake -DROOT=<source dir> -P`.
file(GLOB_RECURSE files ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp)
set(crossings "")
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](context|src|tools|web)/")
  foreach(line IN LISTS lines)
    list(APPEND crossings "${file}: ${line}")
  endforeach()
endforeach()
if(crossings)
  list(JOIN crossings "\n" text)
  message(FATAL_ERROR "platform/ reaches into the layers above it:\n${text}")
endif()
