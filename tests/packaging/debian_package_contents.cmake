# cmake -DCPACK=<cpack> -DCONFIG=<CPackConfig.cmake> -DOUT=<folder> -P debian_package_contents.cmake
# Builds the Debian package into OUT, emptied first, and checks that it holds
# both programs, the desktop entry, the icon, the AppStream metainfo and the
# server's systemd unit where the desktop, software centres and systemd look
# for them; that the unit starts the packaged server; and that, as installed,
# the metainfo finds its desktop entry and both pass the AppStream validator.

file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CPACK} -G DEB --config ${CONFIG} -B ${OUT}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 240)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "cpack failed (${status}):\n${output}")
endif()

file(GLOB packages ${OUT}/*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package in ${OUT}, found: ${packages}\n${output}")
endif()
execute_process(COMMAND dpkg-deb -c ${packages}
                RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE error TIMEOUT 60)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "dpkg-deb -c ${packages} failed (${status}): ${error}")
endif()

set(missing "")
foreach(path
    usr/bin/yarnek-chat
    usr/bin/yarnek-server
    usr/share/applications/yarnek-chat.desktop
    usr/share/icons/hicolor/scalable/apps/yarnek-chat.svg
    usr/share/metainfo/invalid.yarnek.chat.metainfo.xml
    usr/lib/systemd/system/yarnek-server.service)
  string(FIND "${listing}" " ./${path}\n" at)
  if(at EQUAL -1)
    list(APPEND missing ${path})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${packages} lacks ${missing}; it holds:\n${listing}")
endif()

execute_process(COMMAND dpkg-deb -x ${packages} ${OUT}/root RESULT_VARIABLE status ERROR_VARIABLE error TIMEOUT 60)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "dpkg-deb -x ${packages} failed (${status}): ${error}")
endif()
# The unit starts the server where the package puts it.
file(STRINGS ${OUT}/root/usr/lib/systemd/system/yarnek-server.service exec REGEX "^ExecStart=")
if(NOT exec MATCHES "^ExecStart=/usr/bin/yarnek-server ")
  message(FATAL_ERROR "the packaged systemd unit does not start /usr/bin/yarnek-server: ${exec}")
endif()
# The id's unknown top-level domain is let through as in the metainfo's own test.
execute_process(COMMAND appstreamcli validate-tree --no-net --pedantic --strict --override=cid-maybe-not-rdns=pedantic
                        ${OUT}/root
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 60)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "the installed metainfo and desktop entry do not pass appstreamcli validate-tree (${status}):\n${output}")
endif()
file(REMOVE_RECURSE ${OUT})
