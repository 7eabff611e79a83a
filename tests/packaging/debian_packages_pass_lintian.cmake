# cmake -DOUT=<folder> -P debian_packages_pass_lintian.cmake
# Debian's package checker finds no error and no warning in the packages
# build_debian_packages.cmake left in OUT (its notes and overrides aside).

file(GLOB packages ${OUT}/*.deb)
if(NOT packages)
  message(FATAL_ERROR "no package in ${OUT}")
endif()
execute_process(COMMAND lintian --fail-on error,warning ${packages}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 240)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "lintian (${status}) on ${packages}:\n${output}${errors}")
endif()
