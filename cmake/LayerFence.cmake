# The layer fence: each library shows its users only its own folder of src/,
# through a folder of links in the build tree, so code sees the folders of
# the layers it links and no other; and the logic layers get headers named
# like Qt Widgets', Qt Network's and Qt D-Bus's that stop the compile, since
# Qt's own include folder (which holds QtWidgets/, QtNetwork/ and QtDBus/)
# comes with QtCore.

set(YARNEK_LAYER_ROOT ${CMAKE_BINARY_DIR}/layer_includes)

# yarnek_expose(<target> <PUBLIC|INTERFACE> <folder> [HEADERS_ONLY])
# Users of <target> include src/<folder>/x.h as "<folder>/x.h". With
# HEADERS_ONLY the folder's headers are linked one by one and its subfolders
# stay out of sight.
function(yarnek_expose target scope folder)
  cmake_parse_arguments(ARG "HEADERS_ONLY" "" "" ${ARGN})
  set(root ${YARNEK_LAYER_ROOT}/${target})
  set(source ${PROJECT_SOURCE_DIR}/src/${folder})
  # A build tree made before the folder was shown the other way holds a link
  # where a folder of links goes, or the other way round: writing links through
  # the old link would overwrite the sources themselves.
  if(ARG_HEADERS_ONLY AND IS_SYMLINK ${root}/${folder})
    file(REMOVE ${root}/${folder})
  elseif(NOT ARG_HEADERS_ONLY AND IS_DIRECTORY ${root}/${folder} AND NOT IS_SYMLINK ${root}/${folder})
    file(REMOVE_RECURSE ${root}/${folder})
  endif()
  if(ARG_HEADERS_ONLY)
    file(MAKE_DIRECTORY ${root}/${folder})
    file(GLOB headers RELATIVE ${source} ${source}/*.h)
    foreach(header ${headers})
      file(CREATE_LINK ${source}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${source} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# Headers that stop the compile, one for every header of Qt Widgets, Qt
# Network and Qt D-Bus, found before Qt's own by a logic layer's sources.
function(yarnek_make_forbidden_headers)
  set(root ${YARNEK_LAYER_ROOT}/forbidden)
  if(EXISTS ${root}/done-widgets-network-dbus)
    return()
  endif()
  foreach(module Widgets Network DBus)
    get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(dir ${dirs})
      if(dir MATCHES "/Qt${module}$" AND IS_DIRECTORY ${dir})
        file(GLOB names RELATIVE ${dir} ${dir}/*)
        foreach(name ${names})
          if(NOT IS_DIRECTORY ${dir}/${name})
            file(WRITE ${root}/Qt${module}/${name}
                 "#error \"the logic layers reach windows and the socket only through src/ui; Qt${module} is for src/ui/qt\"\n")
          endif()
        endforeach()
      endif()
    endforeach()
  endforeach()
  file(WRITE ${root}/done-widgets-network-dbus "")
endfunction()
yarnek_make_forbidden_headers()

# The same for the database: Qt SQL's headers and SQLite's, since Qt's include
# folder holds QtSql/ and SQLite's header sits in the system's. Only the
# storage (src/ui/qt/storage) touches the history file.
function(yarnek_make_forbidden_database_headers)
  set(root ${YARNEK_LAYER_ROOT}/forbidden)
  if(EXISTS ${root}/done-database)
    return()
  endif()
  set(message "#error \"the logic layers keep history only through src/history; the database is for src/ui/qt/storage\"\n")
  get_target_property(dirs Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
  foreach(dir ${dirs})
    if(dir MATCHES "/QtCore$" AND IS_DIRECTORY ${dir}/../QtSql)
      file(GLOB names RELATIVE ${dir}/../QtSql ${dir}/../QtSql/*)
      foreach(name ${names})
        if(NOT IS_DIRECTORY ${dir}/../QtSql/${name})
          file(WRITE ${root}/QtSql/${name} "${message}")
        endif()
      endforeach()
    endif()
  endforeach()
  foreach(name sqlite3.h sqlite3ext.h)
    file(WRITE ${root}/${name} "${message}")
  endforeach()
  file(WRITE ${root}/done-database "")
endfunction()
yarnek_make_forbidden_database_headers()

# No Qt Widgets, Qt Network, Qt D-Bus or database header for <target>'s own sources.
function(yarnek_forbid_widgets_and_network target)
  target_include_directories(${target} BEFORE PRIVATE ${YARNEK_LAYER_ROOT}/forbidden)
endfunction()

# A logic layer: its own folder for its users, and no Qt Widgets or Qt
# Network header for its own sources.
function(yarnek_logic_layer target folder)
  yarnek_expose(${target} PUBLIC ${folder})
  yarnek_forbid_widgets_and_network(${target})
endfunction()
