# The browser build's toolchain: finds Emscripten and hands over to its own toolchain file.
# Looked for, in order: EMSCRIPTEN_ROOT_PATH (cache), $EMSCRIPTEN, $EMSDK's copy, then the
# folder of `emcc` on PATH with its symlinks followed (a distribution's /usr/bin/emcc points
# into Emscripten's own tree).
if(NOT EMSCRIPTEN_ROOT_PATH)
  set(_snapfit_em_candidates)
  if(DEFINED ENV{EMSCRIPTEN})
    list(APPEND _snapfit_em_candidates "$ENV{EMSCRIPTEN}")
  endif()
  if(DEFINED ENV{EMSDK})
    list(APPEND _snapfit_em_candidates "$ENV{EMSDK}/upstream/emscripten")
  endif()
  find_program(_snapfit_emcc emcc)
  if(_snapfit_emcc)
    file(REAL_PATH "${_snapfit_emcc}" _snapfit_emcc_real)
    get_filename_component(_snapfit_emcc_dir "${_snapfit_emcc_real}" DIRECTORY)
    list(APPEND _snapfit_em_candidates "${_snapfit_emcc_dir}")
    # A wrapper script (Debian's) sits in a subfolder of the tree.
    get_filename_component(_snapfit_emcc_parent "${_snapfit_emcc_dir}" DIRECTORY)
    list(APPEND _snapfit_em_candidates "${_snapfit_emcc_parent}")
  endif()
  foreach(dir ${_snapfit_em_candidates})
    if(EXISTS "${dir}/cmake/Modules/Platform/Emscripten.cmake")
      set(EMSCRIPTEN_ROOT_PATH "${dir}" CACHE PATH "Emscripten's folder (holds emcc.py)")
      break()
    endif()
  endforeach()
endif()
if(NOT EMSCRIPTEN_ROOT_PATH)
  message(FATAL_ERROR "Emscripten not found: install it (scripts/deps.sh web) or set EMSCRIPTEN to its folder")
endif()

include("${EMSCRIPTEN_ROOT_PATH}/cmake/Modules/Platform/Emscripten.cmake")

# emcc's JavaScript passes run under node and need the `acorn` module. A distribution's
# emcc finds it only through NODE_PATH (Debian keeps it in /usr/share/nodejs), so the
# link step gets NODE_PATH when this node cannot find it on its own.
if(NOT DEFINED SNAPFIT_NODE_PATH)
  set(_snapfit_node_path "")
  find_program(_snapfit_node NAMES node nodejs)
  if(_snapfit_node)
    execute_process(COMMAND "${_snapfit_node}" -e "require.resolve('acorn')"
                    RESULT_VARIABLE _snapfit_acorn OUTPUT_QUIET ERROR_QUIET)
    if(NOT _snapfit_acorn EQUAL 0)
      find_path(_snapfit_node_modules acorn/package.json
                HINTS ENV NODE_PATH
                PATHS /usr/share/nodejs /usr/lib/nodejs /usr/lib/node_modules /usr/local/lib/node_modules
                NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
      if(_snapfit_node_modules)
        set(_snapfit_node_path "${_snapfit_node_modules}")
      endif()
    endif()
  endif()
  set(SNAPFIT_NODE_PATH "${_snapfit_node_path}" CACHE PATH "NODE_PATH for emcc's link step (empty: not needed)")
endif()
if(SNAPFIT_NODE_PATH)
  set(CMAKE_C_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${SNAPFIT_NODE_PATH}")
  set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${SNAPFIT_NODE_PATH}")
endif()
