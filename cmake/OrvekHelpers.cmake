# orvek_add_tests(<name> [WEB] [DISPLAY] SOURCES ... LIBS ...)
# One GoogleTest program per source folder; each test case becomes a CTest test,
# so `ctest -j` runs them in parallel.
include(GoogleTest)
find_package(GTest REQUIRED)

# WEB: the program runs the web engine (see tests/sanitizers/WebEngineAsanOptions.cpp).
# DISPLAY: the program drives its windows with real input events through a display
# server, so every run gets an X server of its own (tests/with-display.sh: Xvfb
# picks a free display number itself) instead of the offscreen platform.
function(orvek_add_tests name)
  cmake_parse_arguments(ARG "WEB;DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/TestMain.cpp)
  if(ARG_WEB)
    target_compile_definitions(${name} PRIVATE ORVEK_TEST_WEB)
  endif()
  if(ARG_WEB AND ORVEK_SANITIZE)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/sanitizers/WebEngineAsanOptions.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  set(properties)
  if(ARG_DISPLAY)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
      "bash;${CMAKE_SOURCE_DIR}/tests/with-display.sh;-s;-screen 0 1280x1024x24")
    set(properties PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin
    DISCOVERY_TIMEOUT 60
    ${properties})
endfunction()

# orvek_add_display_tests(<name> SOURCES ... LIBS ...)
# A GoogleTest program that needs a real display: CTest runs it whole on a virtual
# X server of its own without a window manager (tests/with-display.sh), on Qt's X11 platform,
# where its tests drive the windows with real input (xdotool). Run by hand without
# a display, its tests skip.
function(orvek_add_display_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/TestMain.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  add_test(NAME ${name}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/with-display.sh env QT_QPA_PLATFORM=xcb $<TARGET_FILE:${name}>
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
endfunction()
