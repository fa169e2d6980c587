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

# twin_test(NAME DIR LIBS...): one GoogleTest executable from every *_test.cc in DIR.
function(twin_test name dir)
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*_test.cc)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  if(TARGET twin_test_support)
    target_link_libraries(${name} PRIVATE twin_test_support)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  # The source tree, for tests that read the sources and the documents.
  target_compile_definitions(${name} PRIVATE TWIN_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # One variable only: gtest_discover_tests splits a list of them.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TWIN_BIN_DIR=${PROJECT_BINARY_DIR}")
endfunction()
