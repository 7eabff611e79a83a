# cmake -DMETAINFO=<file> -DPROJECT_VERSION=<x.y.z> -DDOCS=<docs folder> -P metainfo_matches_project.cmake
# The metainfo's newest release is the version the build gives the programs,
# and every screenshot is one of the README's pictures in docs/, so neither
# drifts from the project unnoticed.

file(READ ${METAINFO} text)

# AppStream lists releases newest first.
if(NOT text MATCHES "<release version=\"([^\"]*)\"")
  message(FATAL_ERROR "${METAINFO} lists no release")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "the newest release in ${METAINFO} is ${CMAKE_MATCH_1}, the project's version ${PROJECT_VERSION}")
endif()

string(REGEX MATCHALL "<image>[^<]*</image>" images "${text}")
if(NOT images)
  message(FATAL_ERROR "${METAINFO} has no screenshot")
endif()
foreach(image IN LISTS images)
  string(REGEX REPLACE "^<image>.*/([^/]*)</image>$" "\\1" picture "${image}")
  if(NOT EXISTS ${DOCS}/${picture})
    message(FATAL_ERROR "screenshot ${image} is not a picture in ${DOCS}")
  endif()
endforeach()
