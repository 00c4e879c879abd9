# GoogleTest built from Debian's sources for the cross build; the host's
# libraries cannot be linked into Windows programs. The tests' own
# find_package(GTest) then finds these targets through a config file.
set(SONVARA_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)

# GoogleTest is not held to the project's warning options.
get_directory_property(sonvara_compile_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory(${SONVARA_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${sonvara_compile_options}")

foreach(library gtest gtest_main gmock gmock_main)
  if(NOT TARGET GTest::${library})
    add_library(GTest::${library} ALIAS ${library})
  endif()
endforeach()

set(sonvara_gtest_config_dir ${CMAKE_BINARY_DIR}/googletest-config)
file(WRITE ${sonvara_gtest_config_dir}/GTestConfig.cmake
  "# The GoogleTest targets of this build (GTest::gtest, GTest::gmock, ...).\n")
set(GTest_DIR ${sonvara_gtest_config_dir} CACHE PATH "GoogleTest of the cross build" FORCE)
