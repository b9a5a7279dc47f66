# Types register themselves from static objects, which a plain static link would drop;
# so every link of a layer library keeps its whole archive (one feature everywhere, as
# CMake requires).
function(snapfit_whole out)
  set(libs)
  foreach(lib ${ARGN})
    if(lib MATCHES "^snapfit_(platform|core|game|app)$")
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
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# One library per layer, built from every source under its folder, so adding a
# file needs no edit here.
function(snapfit_layer name dir)
  snapfit_sources(sources ${dir})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  snapfit_whole(deps ${ARGN})
  target_link_libraries(${name} PUBLIC snapfit_options ${deps})
endfunction()

# One test executable per layer, from every test source under tests/<dir>,
# registered with CTest case by case.
function(snapfit_test_suite name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # The test kit brings every layer (whole), so each suite links only it.
  target_link_libraries(${name} PRIVATE snapfit_testkit GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE SNAPFIT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             SNAPFIT_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "SNAPFIT_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
