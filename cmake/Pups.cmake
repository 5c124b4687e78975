# Shared build helpers. Every subsystem folder calls pups_add_library; tests and
# benchmarks use pups_add_test / pups_add_bench so flags stay in one place.

add_library(pups_options INTERFACE)
target_compile_options(pups_options INTERFACE -Wall -Wextra)
# No binary keeps a path of the tree it was built in: file names in debug
# information and in assertion messages are relative to the source folder.
target_compile_options(pups_options INTERFACE -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
if(PUPS_WERROR)
  target_compile_options(pups_options INTERFACE -Werror)
endif()
if(PUPS_SANITIZE)
  target_compile_options(pups_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(pups_options INTERFACE -fsanitize=address,undefined)
endif()

find_package(PkgConfig REQUIRED)

# pups_add_library(NAME [SOURCES...] [LIBS...]): a static library from the
# .cpp files of the current folder (or the given SOURCES); headers are included
# as "<subsystem>/<File>.h" from src/.
function(pups_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC pups_options ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

if(PUPS_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# pups_add_test(NAME SOURCES... LIBS... [WHOLE]): one GoogleTest executable, its
# cases registered with ctest one by one, or with WHOLE as one test (for cases
# that share something costly to set up once).
function(pups_add_test name)
  cmake_parse_arguments(ARG "WHOLE" "" "SOURCES;LIBS;LABELS" ${ARGN})
  # Several of us edit the tree at once: a test whose files are not all there
  # yet is left out of a local build instead of breaking everyone's configure.
  # CI (warnings as errors) still refuses it.
  foreach(src ${ARG_SOURCES})
    if(NOT IS_ABSOLUTE ${src})
      set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(NOT EXISTS ${src})
      if(PUPS_WERROR)
        message(FATAL_ERROR "${name}: missing source ${src}")
      endif()
      message(WARNING "${name}: missing source ${src}; test left out")
      return()
    endif()
  endforeach()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE pups_options ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE PUPS_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PUPS_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  # Tests never touch the developer's own profile: whatever reaches the
  # default data folder lands in the build tree instead.
  set(properties ENVIRONMENT "PUPS_DATA_DIR=${PROJECT_BINARY_DIR}/test-data/${name}")
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_WHOLE)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ${properties})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  endif()
endfunction()

if(PUPS_BENCH)
  find_package(benchmark REQUIRED)
endif()

function(pups_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE pups_options ${ARG_LIBS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE PUPS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt,
# so each subsystem owns its own build file.
function(pups_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
