# Helpers shared by every subsystem's CMakeLists.

# twin_library(NAME DIR DEPS...): a static library from every .cc in DIR.
function(twin_library name dir)
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cc)
  if(NOT _srcs)
    # A subsystem that has no sources yet still links as an empty library.
    set(_empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cc)
    file(WRITE ${_empty} "")
    set(_srcs ${_empty})
  endif()
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(ARGN)
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()

# twin_test(NAME DIR [SHARDS N] LIBS...): one GoogleTest executable from
# every *_test.cc in DIR, registered with CTest as N shards (GoogleTest's own
# GTEST_TOTAL_SHARDS / GTEST_SHARD_INDEX), each running every Nth test of the
# executable in one process. Every test still runs, once; CTest starts a few
# dozen processes instead of one per test, which is where most of the
# suite's time went. A failing shard's output names the failing tests, and
# the test that was running when a shard crashed or timed out; each shard
# also writes its results to test-results/NAME.INDEX.xml in the build tree,
# which the test command's summary reads (scripts/test_summary.py). Run one
# test alone with `tests/NAME --gtest_filter=Suite.Test`.
function(twin_test name dir)
  cmake_parse_arguments(PARSE_ARGV 2 _test "" "SHARDS" "")
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*_test.cc)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${_test_UNPARSED_ARGUMENTS} GTest::gtest GTest::gtest_main)
  if(TARGET twin_test_support)
    target_link_libraries(${name} PRIVATE twin_test_support)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  # The source tree, for tests that read the sources and the documents.
  target_compile_definitions(${name} PRIVATE TWIN_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(_shards 1)
  if(_test_SHARDS)
    set(_shards ${_test_SHARDS})
  endif()
  math(EXPR _last "${_shards} - 1")
  foreach(_i RANGE 0 ${_last})
    set(_test ${name}/${_i})
    add_test(NAME ${_test} COMMAND ${name})
    set_tests_properties(${_test} PROPERTIES ENVIRONMENT
      "TWIN_BIN_DIR=${PROJECT_BINARY_DIR};GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${_i};GTEST_OUTPUT=xml:${PROJECT_BINARY_DIR}/test-results/${name}.${_i}.xml")
  endforeach()
endfunction()
