# Helpers shared by every library, program and test folder.
#
# quarvel_library(NAME DIRS <src dirs...> LINKS <libs...>)
#   A static library over every .cpp/.c in the given folders (globbed, so a
#   new source file needs no edit here).
# quarvel_program(NAME DIR <dir> LINKS <libs...>)
#   One executable over every .cpp in DIR, installed into bin/.
# quarvel_tests(NAME DIR <dir> LINKS <libs...>)
#   One GoogleTest executable over every *_test.cpp in DIR (and DIR/support),
#   linked with the shared helpers of tests/common; each test case becomes
#   its own CTest entry. Tests run with TZ=UTC and C.UTF-8.

function(quarvel_library name)
  cmake_parse_arguments(Q "" "" "DIRS;LINKS" ${ARGN})
  set(srcs)
  foreach(d ${Q_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.c)
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    # A library whose sources are not written yet stays a header-only target
    # so that everything above it still configures.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
    target_link_libraries(${name} INTERFACE ${Q_LINKS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  # The installed client libraries (cmake/QuarvelInstall.cmake) name their
  # installed headers instead.
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
  target_link_libraries(${name} PUBLIC ${Q_LINKS})
endfunction()

function(quarvel_program name)
  cmake_parse_arguments(Q "" "DIR" "LINKS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${Q_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${Q_LINKS})
  install(TARGETS ${name} RUNTIME DESTINATION bin)
endfunction()

function(quarvel_tests name)
  cmake_parse_arguments(Q "" "DIR" "LINKS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${Q_DIR}/*_test.cpp ${Q_DIR}/support/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${Q_DIR})
  target_link_libraries(${name} PRIVATE ${Q_LINKS} quarvel_test_common GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QUARVEL_TEST_DATA="${Q_DIR}/data"
    QUARVEL_BUILD_DIR="${PROJECT_BINARY_DIR}"
    QUARVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "TZ=UTC;LC_ALL=C.UTF-8;QUARVEL_BUILD_DIR=${PROJECT_BINARY_DIR}"
               TIMEOUT 600)
endfunction()
