# orvek_add_tests(<name> [WEB] [DISPLAY] SOURCES ... LIBS ...)
# One GoogleTest program per source folder; each test case becomes a CTest test,
# so `ctest -j` runs them in parallel.
include(GoogleTest)
find_package(GTest REQUIRED)

# WEB: the program runs the web engine (see tests/sanitizers/WebEngineAsanOptions.cpp).
# DISPLAY: the program drives its windows with real input events through a display
# server, so every run gets an X server of its own from xvfb-run (which picks a free
# display number and takes the next one when two runs start at once) instead of the
# offscreen platform.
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
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "xvfb-run;-a;-s;-screen 0 1280x1024x24")
    set(properties PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin
    DISCOVERY_TIMEOUT 60
    ${properties})
endfunction()
