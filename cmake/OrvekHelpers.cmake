# orvek_add_tests(<name> [WEB] SOURCES ... LIBS ...)
# One GoogleTest program per source folder; each test case becomes a CTest test,
# so `ctest -j` runs them in parallel.
include(GoogleTest)
find_package(GTest REQUIRED)

# WEB: the program runs the web engine (see tests/sanitizers/WebEngineAsanOptions.cpp).
function(orvek_add_tests name)
  cmake_parse_arguments(ARG "WEB" "" "SOURCES;LIBS" ${ARGN})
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
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin
    DISCOVERY_TIMEOUT 60)
endfunction()
