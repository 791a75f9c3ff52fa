# One static library per source folder: every .cpp and .mm (Objective-C++) in the folder,
# headers found from the folder.
function(vexlora_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.mm)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    # A folder still without sources: headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  set_target_properties(${name} PROPERTIES VEXLORA_DEPS "${ARG_DEPS}")
  set_property(GLOBAL APPEND PROPERTY VEXLORA_LIBRARIES ${name})
endfunction()

# Under AddressSanitizer every program carries LeakSanitizer's suppressions (.ci/lsan.supp)
# itself: the build runs each test program to list its tests, and no one has to set
# LSAN_OPTIONS for that or for ctest.
if(VEXLORA_SANITIZE)
  set(VEXLORA_LSAN_SUPPRESSIONS_FILE ${CMAKE_SOURCE_DIR}/.ci/lsan.supp)
  file(READ ${VEXLORA_LSAN_SUPPRESSIONS_FILE} VEXLORA_LSAN_SUPPRESSIONS)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VEXLORA_LSAN_SUPPRESSIONS_FILE})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/LsanSuppressions.cpp.in ${CMAKE_BINARY_DIR}/lsan_suppressions.cpp @ONLY)
endif()

function(vexlora_leak_suppressions target)
  if(VEXLORA_SANITIZE)
    target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/lsan_suppressions.cpp)
  endif()
endfunction()

# Where the tests write the pictures they draw (tests/common/TestPictures.h).
function(vexlora_test_pictures target)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
  target_compile_definitions(${target} PRIVATE VEXLORA_PICTURE_DIR="${CMAKE_BINARY_DIR}/pictures")
endfunction()

# Every test has a time limit of its own, far beyond its normal time, so that work that no
# longer ends fails its test rather than holding the suite up. In Release a test takes at most
# 3 s, one named slow at most 10 s; under the sanitizers up to 30 s and 230 s (ThreadSanitizer,
# on a busy machine), and their builds give five times as long.
set(VEXLORA_TEST_TIMEOUT 60)
set(VEXLORA_SLOW_TEST_TIMEOUT 300)
if(VEXLORA_SANITIZE OR VEXLORA_TSAN)
  math(EXPR VEXLORA_TEST_TIMEOUT "${VEXLORA_TEST_TIMEOUT} * 5")
  math(EXPR VEXLORA_SLOW_TEST_TIMEOUT "${VEXLORA_SLOW_TEST_TIMEOUT} * 5")
endif()

# One GoogleTest program per test folder. SLOW names the tests (a GoogleTest filter) that are
# slow by nature and get the longer limit.
function(vexlora_tests name)
  cmake_parse_arguments(ARG "" "SLOW" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.mm)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/common)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  vexlora_leak_suppressions(${name})
  vexlora_test_pictures(${name})
  target_compile_definitions(${name} PRIVATE
    VEXLORA_EBU_TESTDATA="${VEXLORA_EBU_TESTDATA}"
    VEXLORA_TRUE_PEAK_TAPS="${VEXLORA_TRUE_PEAK_TAPS}"
    VEXLORA_REQUIRE_REFERENCE_DATA=$<BOOL:${VEXLORA_REQUIRE_REFERENCE_DATA}>)
  set(others "")
  if(ARG_SLOW)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_SLOW}"
                         PROPERTIES TIMEOUT ${VEXLORA_SLOW_TEST_TIMEOUT})
    set(others TEST_FILTER "-${ARG_SLOW}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${others} PROPERTIES TIMEOUT ${VEXLORA_TEST_TIMEOUT})
endfunction()

# Fails the configuration when the libraries' declared dependencies form a cycle: a library
# must not depend, directly or through others, on a library that depends on it.
function(vexlora_check_no_dependency_cycles)
  get_property(libs GLOBAL PROPERTY VEXLORA_LIBRARIES)
  foreach(lib ${libs})
    # Walk everything reachable from the library's direct dependencies.
    get_target_property(todo ${lib} VEXLORA_DEPS)
    set(seen "")
    while(todo)
      list(POP_FRONT todo dep)
      if(dep STREQUAL lib)
        message(FATAL_ERROR "Library ${lib} depends on itself: its dependencies reach it again through ${seen}")
      endif()
      if(NOT dep IN_LIST seen AND dep IN_LIST libs)
        list(APPEND seen ${dep})
        get_target_property(more ${dep} VEXLORA_DEPS)
        if(more)
          list(APPEND todo ${more})
        endif()
      endif()
    endwhile()
  endforeach()
endfunction()
