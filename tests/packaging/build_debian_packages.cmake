# cmake -DCPACK=<cpack> -DCONFIG=<CPackConfig.cmake> -DOUT=<folder> -P build_debian_packages.cmake
# Builds the Debian packages into OUT, emptied first: exactly yarnek-chat and
# yarnek-server, each once.

file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CPACK} -G DEB --config ${CONFIG} -B ${OUT}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 240)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "cpack failed (${status}):\n${output}")
endif()

file(GLOB packages RELATIVE ${OUT} ${OUT}/*.deb)
list(SORT packages)
if(NOT packages MATCHES "^yarnek-chat_[^;]*_[^;]*\\.deb;yarnek-server_[^;]*_[^;]*\\.deb$")
  message(FATAL_ERROR "expected yarnek-chat and yarnek-server in ${OUT}, found: ${packages}\n${output}")
endif()
