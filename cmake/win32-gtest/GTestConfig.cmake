# find_package(GTest) for the Windows cross build: Debian ships GoogleTest as
# source only for foreign targets, so it is built here from /usr/src/googletest
# with the same compiler, and the usual GTest:: targets are made from it.
# Loading this file also makes Wine the emulator that runs the test programs.
if(TARGET GTest::gtest)
  return()
endif()

set(VORLINK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
if(NOT EXISTS ${VORLINK_GOOGLETEST_SOURCE}/CMakeLists.txt)
  set(GTest_FOUND FALSE)
  set(GTest_NOT_FOUND_MESSAGE "GoogleTest sources missing in ${VORLINK_GOOGLETEST_SOURCE} (Debian package googletest)")
  return()
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
add_subdirectory(${VORLINK_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL SYSTEM)

foreach(lib gtest gtest_main gmock gmock_main)
  if(TARGET ${lib} AND NOT TARGET GTest::${lib})
    add_library(GTest::${lib} ALIAS ${lib})
  endif()
endforeach()
set(GTest_FOUND TRUE)

include(${CMAKE_CURRENT_LIST_DIR}/../Win32Testing.cmake)

# Test lists are read when ctest runs, not while building: the build needs no Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
