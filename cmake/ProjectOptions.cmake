# Warnings and sanitizers for every target of the project.
add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wformat=2
  $<$<BOOL:${LANDSUITE_WERROR}>:-Werror>)
# A shared library is linked with every symbol resolved (-Wl,--no-undefined),
# except under clang's sanitizers, whose runtime only the program links.
set(LANDSUITE_NO_UNDEFINED -Wl,--no-undefined)
if(LANDSUITE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "LANDSUITE_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  # Every target instrumented for libFuzzer's coverage; the fuzz targets link
  # libFuzzer itself (fuzz/CMakeLists.txt).
  target_compile_options(project_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(project_options INTERFACE -fsanitize=address,undefined)
  # the code may tell a fuzz build from the sanitizers' test build
  target_compile_definitions(project_options INTERFACE LANDSUITE_FUZZING)
  set(LANDSUITE_NO_UNDEFINED "")
elseif(LANDSUITE_SANITIZE)
  target_compile_options(project_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # GCC's -Wmaybe-uninitialized reports values that are set (std::variant
  # moves) once the sanitizers' checks are inlined: the plain build keeps it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(project_options INTERFACE -Wno-maybe-uninitialized)
  endif()
  target_link_options(project_options INTERFACE -fsanitize=address,undefined)
endif()

# project_library(name [SHARED] SOURCES ... LIBS ...): a library of the tree with
# the project's warnings, its folder's parent on the include path so that headers
# are included as "common/tcvn.h".
function(project_library name)
  cmake_parse_arguments(PL "SHARED" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  if(PL_SHARED)
    add_library(${name} SHARED ${PL_SOURCES})
  else()
    add_library(${name} STATIC ${PL_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE project_options ${PL_LIBS} PUBLIC ${PL_PUBLIC_LIBS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
