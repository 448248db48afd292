# Run as: cmake -DLIBRARY=... -DEXPECTED_EXPORTS=a;b -DSANITIZED=... -DREADELF=... [-DALSO_NEEDED=regex]
#         -P CheckLibraryExports.cmake
#
# Fails unless the library's dynamic symbol table defines exactly EXPECTED_EXPORTS and its
# dynamic section needs nothing but the C library, the math library, POSIX threads and the
# dynamic loader (plus the sanitizer runtimes in a sanitizer build, and the libraries that
# ALSO_NEEDED matches: a plug-in of another framework needs that framework).

execute_process(COMMAND ${READELF} --dyn-syms --wide ${LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${LIBRARY}")
endif()

set(defined "")
string(REPLACE "\n" ";" lines "${symbols}")
foreach(line IN LISTS lines)
  # Num: Value Size Type Bind Vis Ndx Name
  if(line MATCHES "^ *[0-9]+: +[0-9a-f]+ +[0-9]+ +([A-Z_]+) +([A-Z]+) +([A-Z]+) +([A-Z0-9]+) +([^ @]+)")
    set(bind ${CMAKE_MATCH_2})
    set(ndx ${CMAKE_MATCH_4})
    set(name ${CMAKE_MATCH_5})
    if(NOT ndx STREQUAL "UND" AND NOT bind STREQUAL "LOCAL")
      list(APPEND defined ${name})
    endif()
  endif()
endforeach()
list(SORT defined)
list(REMOVE_DUPLICATES defined)
set(expected ${EXPECTED_EXPORTS})
list(SORT expected)
if(NOT defined STREQUAL expected)
  message(FATAL_ERROR "exports of ${LIBRARY}:\n  found    ${defined}\n  expected ${expected}")
endif()

execute_process(COMMAND ${READELF} --dynamic --wide ${LIBRARY}
  OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[([^]]+)\\]" needed_lines "${dynamic}")
set(allowed "^(libc\\.so\\.6|libm\\.so\\.6|libpthread\\.so\\.0|ld-linux-(x86-64|aarch64)\\.so\\.[12])$")
if(SANITIZED)
  set(allowed "^(libc\\.so\\.6|libm\\.so\\.6|libpthread\\.so\\.0|ld-linux-(x86-64|aarch64)\\.so\\.[12]|lib(a|ub|t)san\\.so\\.[0-9]+)$")
endif()
if(ALSO_NEEDED)
  string(REPLACE ")$" "|${ALSO_NEEDED})$" allowed "${allowed}")
endif()
foreach(line IN LISTS needed_lines)
  string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" lib "${line}")
  if(NOT lib MATCHES "${allowed}")
    message(FATAL_ERROR "${LIBRARY} needs ${lib}, which ${allowed} does not allow")
  endif()
endforeach()
message(STATUS "${LIBRARY}: exports ${defined}; needs ${needed_lines}")
