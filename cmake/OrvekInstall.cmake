# Install rules: `cmake --install build --prefix P` (DESTDIR honoured) and the Debian
# package of `cpack -G DEB` in the build folder.
#
#   P/lib/orvek-suite/   the program folder: the programs, their libraries (found
#                        through the RPATH $ORIGIN where they link them), resources, pages, pictures, the
#                        shipped settings, and the stand-ins of the outside servers
#   P/bin/               links to Orvek, Pandrel, Quillon and Corvath
#   P/share/applications/, P/share/icons/hicolor/   desktop entries and icons
#
# The program folder is read only for users; each works in a copy of their own
# (platform/Paths.h UserProgramFolder).
set(ORVEK_INSTALL_FOLDER lib/orvek-suite)

# The programs and libraries of the source folders that land in the program folder;
# the build's demos and tools stay out.
set(ORVEK_NOT_INSTALLED_PATTERN "(demo|Demo)$|^mapgen|^screenshots")
function(orvek_collect_targets folder out)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  set(found)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(runtimeDir ${t} RUNTIME_OUTPUT_DIRECTORY)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$" AND NOT t MATCHES "${ORVEK_NOT_INSTALLED_PATTERN}"
       AND (NOT runtimeDir OR runtimeDir STREQUAL ORVEK_BIN_DIR))
      list(APPEND found ${t})
    endif()
  endforeach()
  foreach(sub IN LISTS subfolders)
    orvek_collect_targets(${sub} subFound)
    list(APPEND found ${subFound})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(ORVEK_INSTALLED_TARGETS)
foreach(folder IN LISTS ORVEK_FOLDERS)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${folder}/CMakeLists.txt)
    orvek_collect_targets(${CMAKE_SOURCE_DIR}/${folder} found)
    list(APPEND ORVEK_INSTALLED_TARGETS ${found})
  endif()
endforeach()
# Whether a target links one of the build's shared libraries, itself or through the
# static libraries it links.
function(orvek_links_own_shared target out)
  set(result FALSE)
  set(pending ${target})
  set(seen)
  while(pending)
    list(POP_FRONT pending t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(type ${t} TYPE)
    if(NOT t STREQUAL target AND type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY)$")
      get_target_property(imported ${t} IMPORTED)
      if(NOT imported)
        set(result TRUE)
        break()
      endif()
    endif()
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${t} LINK_LIBRARIES)
      if(links)
        list(APPEND pending ${links})
      endif()
    endif()
    get_target_property(interfaceLinks ${t} INTERFACE_LINK_LIBRARIES)
    if(interfaceLinks)
      list(APPEND pending ${interfaceLinks})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

foreach(t IN LISTS ORVEK_INSTALLED_TARGETS)
  orvek_links_own_shared(${t} linksOwn)
  if(linksOwn)
    # Built with it too: the build's own path gained an empty entry at its end.
    set_target_properties(${t} PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
  endif()
endforeach()

install(TARGETS ${ORVEK_INSTALLED_TARGETS}
        RUNTIME DESTINATION ${ORVEK_INSTALL_FOLDER}
        LIBRARY DESTINATION ${ORVEK_INSTALL_FOLDER})

# Everything else the build put into the program folder, but what programs, demos
# and runs write there and the settings a run may have changed, which come from the
# sources as shipped. Each name is one of the folder's own entries (resources/Quillon
# is no program).
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" binPattern "${ORVEK_BIN_DIR}")
set(topLevel log backup NewGisInfo sbgj_photo downtask.dat config.dat config_item.dat SpeedColorTable.xml TileMap.ini
    monitor.dat MsgLog.txt MsgRecv.txt)
foreach(t IN LISTS ORVEK_INSTALLED_TARGETS)
  get_target_property(type ${t} TYPE)
  get_target_property(name ${t} OUTPUT_NAME)
  if(NOT name)
    set(name ${t})
  endif()
  if(type STREQUAL "EXECUTABLE")
    list(APPEND topLevel ${name})
  endif()
endforeach()
set(excluded)
foreach(name IN LISTS topLevel)
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" name "${name}")
  list(APPEND excluded REGEX "^${binPattern}/${name}$" EXCLUDE)
endforeach()
install(DIRECTORY ${ORVEK_BIN_DIR}/ DESTINATION ${ORVEK_INSTALL_FOLDER} USE_SOURCE_PERMISSIONS
        ${excluded}
        REGEX "^${binPattern}/[^/]*([dD]emo|mapgen|screenshots)$" EXCLUDE
        PATTERN "*.so" EXCLUDE PATTERN "*.down" EXCLUDE PATTERN "*.update" EXCLUDE PATTERN ".write-probe-*" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/resources/orvek/config.dat ${CMAKE_SOURCE_DIR}/resources/orvek/config_item.dat
              ${CMAKE_SOURCE_DIR}/resources/orvek/SpeedColorTable.xml
        DESTINATION ${ORVEK_INSTALL_FOLDER})

# The programs a user starts, on PATH; each runs from the program folder.
foreach(program Orvek Pandrel Quillon Corvath)
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK ../${ORVEK_INSTALL_FOLDER}/${program} \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${program}\" SYMBOLIC)")
endforeach()

# Desktop entries and icons (drawn by resources/icons/make-app-icons.py).
file(GLOB ORVEK_DESKTOP_ENTRIES ${CMAKE_SOURCE_DIR}/resources/desktop/*.desktop)
install(FILES ${ORVEK_DESKTOP_ENTRIES} DESTINATION share/applications)
foreach(size 16 24 32 48 64 128 256)
  file(GLOB icons ${CMAKE_SOURCE_DIR}/resources/icons/${size}/*.png)
  install(FILES ${icons} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
file(GLOB icons ${CMAKE_SOURCE_DIR}/resources/icons/scalable/*.svg)
install(FILES ${icons} DESTINATION share/icons/hicolor/scalable/apps)

# The Debian package: its dependencies are those of the libraries actually linked.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvek-suite)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_CONTACT "Orvek Suite developers <orvek@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Vehicle monitoring and dispatch client with its area designer, updater and backup tool")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The build keeps its debugging symbols; the package does not.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${ORVEK_BIN_DIR})
# Loaded at run time, so no library names them: the pages' fonts, the desktop's
# opener of folders and links, and the sound library (opened with the first sound).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk | fonts-wqy-zenhei, xdg-utils, libasound2")
include(CPack)
