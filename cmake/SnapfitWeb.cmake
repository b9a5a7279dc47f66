# The browser build's libraries. The header-only ones (nlohmann-json, glm, stb) come from the
# host's include folder, but that folder also holds the host C library's headers, which must
# never shadow Emscripten's: so each library's own folder is linked into a build-dir include
# folder and only that folder is searched.
set(SNAPFIT_WEB_INCLUDE "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${SNAPFIT_WEB_INCLUDE}")

# find(<var> <file inside the folder> <folder name>): the host folder holding the library.
function(snapfit_host_headers var probe)
  find_path(${var} ${probe} HINTS ENV CPATH PATHS /usr/local/include /usr/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ${var})
    message(FATAL_ERROR "${probe} not found on the host (scripts/deps.sh installs it)")
  endif()
endfunction()

snapfit_host_headers(SNAPFIT_HOST_JSON nlohmann/json.hpp)
snapfit_host_headers(SNAPFIT_HOST_GLM glm/glm.hpp)
snapfit_host_headers(SNAPFIT_HOST_STB stb/stb_image.h)
file(CREATE_LINK "${SNAPFIT_HOST_JSON}/nlohmann" "${SNAPFIT_WEB_INCLUDE}/nlohmann" SYMBOLIC)
file(CREATE_LINK "${SNAPFIT_HOST_GLM}/glm" "${SNAPFIT_WEB_INCLUDE}/glm" SYMBOLIC)
file(CREATE_LINK "${SNAPFIT_HOST_STB}/stb" "${SNAPFIT_WEB_INCLUDE}/stb" SYMBOLIC)

# The same target names the native build gets from the libraries' packages.
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${SNAPFIT_WEB_INCLUDE}")
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE "${SNAPFIT_WEB_INCLUDE}")
set(SNAPFIT_STB_INCLUDE "${SNAPFIT_WEB_INCLUDE}/stb")

# The UI font, copied into the page's asset folder (the renderer looks in assets/fonts first).
find_path(SNAPFIT_HOST_FONTS DejaVuSans.ttf
          PATHS /usr/share/fonts /usr/local/share/fonts
          PATH_SUFFIXES truetype/dejavu dejavu TTF
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT SNAPFIT_HOST_FONTS OR NOT EXISTS "${SNAPFIT_HOST_FONTS}/DejaVuSans-Bold.ttf")
  message(FATAL_ERROR "DejaVuSans.ttf and DejaVuSans-Bold.ttf not found (Debian: fonts-dejavu-core)")
endif()

# CMake knows no whole-archive link for Emscripten; its linker (wasm-ld) takes GNU ld's flags.
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
