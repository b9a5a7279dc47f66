# Types register themselves from static objects, which a plain static link would drop;
# so every link of a layer library keeps its whole archive (one feature everywhere, as
# CMake requires).
function(snapfit_whole out)
  set(libs)
  foreach(lib ${ARGN})
    if(lib MATCHES "^snapfit_(platform|core|game|app|testkit_[a-z]+)$")
      list(APPEND libs "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    else()
      list(APPEND libs ${lib})
    endif()
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# The sources of a folder for this build: every .cpp under it, except that a file named
# `*_web.cpp` is only for the browser build and `*_native.cpp` only for the others (the two
# implementations of one header, such as the window).
function(snapfit_sources out dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(EMSCRIPTEN)
    list(FILTER sources EXCLUDE REGEX "_native\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_web\\.cpp$")
  endif()
  snapfit_unity_exclusions(${sources})
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# A unity build (CMAKE_UNITY_BUILD, the check-only presets) compiles a target's sources in
# batches, each batch as one translation unit, so the headers are read once per batch. A source
# that compiles a single-header library's implementation (stb's) leaves that library's macros
# defined (stb_vorbis's L, R and C among them), which would break the next file of its batch: it
# compiles alone.
function(snapfit_unity_exclusions)
  foreach(src ${ARGN})
    file(STRINGS ${src} implementation REGEX "^#define STB_[A-Z_]+_IMPLEMENTATION|^#include <stb_vorbis\\.h>")
    if(implementation)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# The unity batches of every target under a folder: a batch includes its sources, which
# clang-tidy's check for included implementation files would report, here on purpose.
function(snapfit_unity_batches dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    set_property(TARGET ${target} PROPERTY UNITY_BUILD_CODE_BEFORE_INCLUDE
                 "// NOLINTNEXTLINE(bugprone-suspicious-include)")
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    snapfit_unity_batches(${sub})
  endforeach()
endfunction()

# Includes are spelled from the source root ("platform/world/world.h"), yet a target may
# reach only its own folder and those of the layers below it. So each target gets an include
# root of its own in the build tree that holds one symbolic link, spelled as the includes spell
# it, to its folder: a target whose include path holds the roots of platform and core finds no
# "game/...". Made when CMake configures, so a clean clone needs nothing else.
function(snapfit_include_root target folder spelled)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${spelled} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${spelled} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# One library per layer, built from every source under its folder (so adding a file needs no
# edit here), seeing its own folder and, through the links, the layers below.
function(snapfit_layer name dir)
  snapfit_sources(sources ${dir})
  add_library(${name} STATIC ${sources})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
  snapfit_include_root(${name} ${folder} ${folder})
  snapfit_whole(deps ${ARGN})
  target_link_libraries(${name} PUBLIC snapfit_options ${deps})
endfunction()

# One test executable per layer, from every test source under tests/<dir>, registered with
# CTest case by case. It links the layer it tests and the test kit made for that layer, nothing
# above: a platform test can neither include nor link the game.
function(snapfit_test_suite name dir layer)
  # Each kit links the layer it is made for; a layer above it comes beside the kit. (A layer
  # listed before a kit that links it too would come twice, whole, on the link line.)
  if(layer STREQUAL "snapfit_platform")
    set(deps snapfit_testkit_engine)
  elseif(layer STREQUAL "snapfit_core")
    set(deps snapfit_testkit_core)
  elseif(layer STREQUAL "snapfit_game")
    set(deps snapfit_testkit_game)
  elseif(layer STREQUAL "snapfit_app")
    set(deps snapfit_testkit_game snapfit_app)
  else()
    message(FATAL_ERROR "snapfit_test_suite: no test kit for the layer '${layer}'")
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  snapfit_whole(deps ${deps})
  target_link_libraries(${name} PRIVATE snapfit_options ${deps} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE SNAPFIT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             SNAPFIT_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "SNAPFIT_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(SNAPFIT_SANITIZE)
    # Leak checks on for every run, the window's too and those of the programs the tests start
    # (which inherit it), with the GL driver's own leaks suppressed by name. The discovery
    # script splits its properties on every ';', so a list of variables is added by a script of
    # our own that CTest runs after it, on the tests it found.
    set(environment "ASAN_OPTIONS=detect_leaks=1" "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan_suppressions.txt:print_suppressions=0")
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
    file(WRITE ${script} "if(DEFINED ${name}_TESTS)\n"
                         "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${environment}\")\n"
                         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
endfunction()
