# cmake -DOUT=<folder> -P debian_packages_contents.cmake
# Checks the packages build_debian_packages.cmake left in OUT: each holds its
# program and what goes with it where the desktop, software centres, man and
# systemd look, and nothing of the other's; its copyright, changelog and manual
# page are where Debian's tools look, gzipped reproducibly; the unit starts the
# packaged server; and, as installed, the metainfo finds its desktop entry and
# both pass the AppStream validator.

# package | files it holds | files only the other one may hold
set(yarnek-chat_holds
    usr/bin/yarnek-chat
    usr/share/applications/yarnek-chat.desktop
    usr/share/icons/hicolor/scalable/apps/yarnek-chat.svg
    usr/share/metainfo/invalid.yarnek.chat.metainfo.xml
    usr/share/man/man1/yarnek-chat.1.gz
    usr/share/doc/yarnek-chat/copyright
    usr/share/doc/yarnek-chat/changelog.Debian.gz)
set(yarnek-server_holds
    usr/bin/yarnek-server
    usr/lib/systemd/system/yarnek-server.service
    usr/share/man/man1/yarnek-server.1.gz
    usr/share/doc/yarnek-server/copyright
    usr/share/doc/yarnek-server/changelog.Debian.gz)
set(yarnek-chat_other yarnek-server)
set(yarnek-server_other yarnek-chat)

# gzip -9n: no stored name (flag 0x08), time 0, and the "slowest, best" mark.
function(check_reproducible_gzip file)
  file(READ ${file} head LIMIT 10 HEX)
  string(SUBSTRING "${head}" 0 6 magic)
  string(SUBSTRING "${head}" 6 2 flags)
  string(SUBSTRING "${head}" 8 8 mtime)
  string(SUBSTRING "${head}" 16 2 extra)
  math(EXPR has_name "0x${flags} & 0x08")
  if(NOT magic STREQUAL "1f8b08" OR NOT has_name EQUAL 0 OR NOT mtime STREQUAL "00000000" OR NOT extra STREQUAL "02")
    message(FATAL_ERROR "${file} is not gzip -9n output (header ${head})")
  endif()
endfunction()

foreach(package yarnek-chat yarnek-server)
  file(GLOB deb ${OUT}/${package}_*.deb)
  execute_process(COMMAND dpkg-deb -c ${deb} RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE error TIMEOUT 60)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "dpkg-deb -c ${deb} failed (${status}): ${error}")
  endif()
  set(missing "")
  foreach(path IN LISTS ${package}_holds)
    string(FIND "${listing}" " ./${path}\n" at)
    if(at EQUAL -1)
      list(APPEND missing ${path})
    endif()
  endforeach()
  set(misplaced "")
  foreach(path IN LISTS ${${package}_other}_holds)
    string(FIND "${listing}" " ./${path}\n" at)
    if(NOT at EQUAL -1)
      list(APPEND misplaced ${path})
    endif()
  endforeach()
  if(missing OR misplaced)
    message(FATAL_ERROR "${deb} lacks [${missing}] and holds [${misplaced}] of ${${package}_other}; it holds:\n${listing}")
  endif()

  set(root ${OUT}/root/${package})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  execute_process(COMMAND dpkg-deb -x ${deb} ${root} RESULT_VARIABLE status ERROR_VARIABLE error TIMEOUT 60)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "dpkg-deb -x ${deb} failed (${status}): ${error}")
  endif()
  check_reproducible_gzip(${root}/usr/share/doc/${package}/changelog.Debian.gz)
  check_reproducible_gzip(${root}/usr/share/man/man1/${package}.1.gz)
endforeach()

# The unit starts the server where the package puts it.
file(STRINGS ${OUT}/root/yarnek-server/usr/lib/systemd/system/yarnek-server.service exec REGEX "^ExecStart=")
if(NOT exec MATCHES "^ExecStart=/usr/bin/yarnek-server ")
  message(FATAL_ERROR "the packaged systemd unit does not start /usr/bin/yarnek-server: ${exec}")
endif()
# The id's unknown top-level domain is let through as in the metainfo's own test.
execute_process(COMMAND appstreamcli validate-tree --no-net --pedantic --strict --override=cid-maybe-not-rdns=pedantic
                        ${OUT}/root/yarnek-chat
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 60)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "the installed metainfo and desktop entry do not pass appstreamcli validate-tree (${status}):\n${output}")
endif()
