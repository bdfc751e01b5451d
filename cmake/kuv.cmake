# Helpers shared by every folder.
#
# kuv_library(NAME [DEPS ...])
#   A static library of every *.cpp in the calling folder (sub-folders too when
#   RECURSE is given), except files ending in _main.cpp, which are programs.
# kuv_program(NAME SOURCES ... [DEPS ...] [SHARED_RUNTIME])
#   An executable with the given sources, installed into bin. The C++ runtime is
#   linked in (a start without its relocations), unless SHARED_RUNTIME is given:
#   a program that links or loads C++ shared libraries shares theirs.
# kuv_tests(NAME [DEPS ...])
#   One GoogleTest executable of every tests/*.cpp of the folder, run by CTest.

function(kuv_library name)
  cmake_parse_arguments(A "RECURSE" "" "DEPS" ${ARGN})
  if(A_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  list(FILTER srcs EXCLUDE REGEX "(_main\\.cpp|/tests/.*|/bench/.*)$")
  if(NOT srcs)
    # Nothing to compile yet: a header-only stand-in keeps dependants building.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

function(kuv_program name)
  cmake_parse_arguments(A "SHARED_RUNTIME" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  if(NOT A_SHARED_RUNTIME AND NOT KUV_SANITIZE)
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION bin)
endfunction()

function(kuv_tests name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}_tests PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # Programs the end-to-end tests run are found through this directory.
  target_compile_definitions(${name}_tests PRIVATE KUV_BIN_DIR="${PROJECT_BINARY_DIR}/bin"
                                                   KUV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                                   KUV_ARTEFACT_DIR="${PROJECT_BINARY_DIR}/artefacts")
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
