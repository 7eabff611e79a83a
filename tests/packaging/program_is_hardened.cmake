# cmake -DPROGRAM=<program> -DFORTIFIED=<0|1> -P program_is_hardened.cmake
# The program carries Debian's hardening as far as the binary shows it: a
# position-independent executable, relocations read-only (RELRO) and bound at
# start (BIND_NOW), the stack protector, and, in an optimised build, glibc's
# checked functions wherever the compiler could not prove a call safe.

cmake_minimum_required(VERSION 3.25)

function(readelf what out)
  execute_process(COMMAND readelf -W ${what} ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE error TIMEOUT 60)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "readelf ${what} ${PROGRAM} failed (${status}): ${error}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The functions a binary takes from a library, or those it offers.
function(dynamic_symbols file which out)
  execute_process(COMMAND readelf -W --dyn-syms ${file} RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE error TIMEOUT 60)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "readelf --dyn-syms ${file} failed (${status}): ${error}")
  endif()
  string(REPLACE "\n" ";" lines "${text}")
  set(names "")
  foreach(line IN LISTS lines)
    # Num: Value Size Type Bind Vis Ndx Name[@version]
    if(line MATCHES "^ *[0-9]+: [0-9a-f]+ +[0-9a-fx]+ FUNC +[A-Z]+ +[A-Z]+ +([A-Z0-9]+) ([^@ ]+)")
      set(name ${CMAKE_MATCH_2})
      if(CMAKE_MATCH_1 STREQUAL "UND")
        set(side imported)
      else()
        set(side offered)
      endif()
      if(side STREQUAL which)
        list(APPEND names ${name})
      endif()
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

set(problems "")
readelf(--file-header header)
readelf(--dynamic dynamic)
readelf(--program-headers segments)
if(NOT header MATCHES "Type: +DYN " OR NOT dynamic MATCHES "\\(FLAGS_1\\) +Flags:[^\n]* PIE")
  string(APPEND problems "\n  not a position-independent executable")
endif()
if(NOT segments MATCHES "\n +GNU_RELRO ")
  string(APPEND problems "\n  no read-only relocations (GNU_RELRO)")
endif()
if(NOT dynamic MATCHES "\\(FLAGS\\) +[^\n]*BIND_NOW" AND NOT dynamic MATCHES "\\(FLAGS_1\\) +Flags:[^\n]* NOW")
  string(APPEND problems "\n  symbols not bound at start (no BIND_NOW)")
endif()

dynamic_symbols(${PROGRAM} imported imports)
if(NOT "__stack_chk_fail" IN_LIST imports)
  string(APPEND problems "\n  no stack protector (__stack_chk_fail is not called)")
endif()

if(FORTIFIED)
  # glibc's checked functions, __memcpy_chk for memcpy and so on. The compiler
  # keeps a plain call where it proves the sizes safe, so the mark of a
  # fortified build is a checked call beside any plain one.
  execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries TIMEOUT 60)
  if(NOT libraries MATCHES "libc\\.so\\.6 => ([^ ]+)")
    message(FATAL_ERROR "ldd finds no libc.so.6 for ${PROGRAM}:\n${libraries}")
  endif()
  dynamic_symbols(${CMAKE_MATCH_1} offered libc)
  list(FILTER libc INCLUDE REGEX "^__.+_chk$")
  set(plain "")
  set(checked "")
  foreach(function IN LISTS libc)
    string(REGEX REPLACE "^__(.+)_chk$" "\\1" base "${function}")
    if(function IN_LIST imports)
      list(APPEND checked ${function})
    elseif(base IN_LIST imports)
      list(APPEND plain ${base})
    endif()
  endforeach()
  if(plain AND NOT checked)
    string(APPEND problems "\n  no checked functions (_FORTIFY_SOURCE), though it calls ${plain}")
  endif()
endif()

if(problems)
  message(FATAL_ERROR "${PROGRAM} lacks hardening:${problems}")
endif()
