# `cmake --install` and `cpack -G DEB`: the program and its assets, a desktop entry, icons in
# every size a launcher asks for, the manual page made from --help, and the copyright and
# changelog. The program finds its assets relative to itself in either layout (app/run.cpp):
#   cmake --install   bin/snapfit, share/snapfit/assets (so `--prefix ~/.local` puts the
#                     program on the user's PATH)
#   the package       /usr/games/snapfit, /usr/share/games/snapfit/assets (Debian's place for
#                     a game's program and its static data)
# The two layouts are install components: `local` (the default install) and `games`
# (EXCLUDE_FROM_ALL, only the package takes it); both take `shared`.
include(GNUInstallDirs)

# Hardened as Debian builds its own packages (dpkg-buildflags with hardening=+all): fortified
# libc calls and stack protectors in every object of the program, and relocations resolved at
# start-up then made read-only. Fortifying needs the optimiser, and the sanitizers and the
# fuzzer instrument the same calls their own way, so only optimised plain builds take it.
option(SNAPFIT_HARDEN "Harden optimised builds: _FORTIFY_SOURCE=2, stack protector, relro, bind now" ON)
set(SNAPFIT_HARDENED OFF)
if(SNAPFIT_HARDEN AND NOT SNAPFIT_SANITIZE AND NOT SNAPFIT_FUZZ AND CMAKE_BUILD_TYPE MATCHES
                                                                    "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(SNAPFIT_HARDENED ON)
  target_compile_definitions(snapfit_options INTERFACE _FORTIFY_SOURCE=2)
  target_compile_options(snapfit_options INTERFACE -fstack-protector-strong)
  target_link_options(snapfit_options INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()

# Who the package names as its maintainer: whoever builds and ships it sets their own.
set(SNAPFIT_MAINTAINER "Snapfit developers <developers@snapfit.example>"
    CACHE STRING "The Debian package's maintainer, as 'Name <address>'")
if(NOT SNAPFIT_MAINTAINER MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ .]+(\\.[^<>@ .]+)+>$")
  message(FATAL_ERROR "SNAPFIT_MAINTAINER '${SNAPFIT_MAINTAINER}' is not 'Name <user@host.domain>'")
endif()

# Read when CMake configures, so an edit configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
                                                               ${PROJECT_SOURCE_DIR}/packaging/description)

# The changelog is written by hand, an entry per release; the package's version is the
# project's, so the two must name the same release.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^snapfit \\(([^)]+)\\) ")
  string(REPLACE "\\;" ";" changelog_top "${changelog_top}")
  message(FATAL_ERROR "packaging/changelog: the first line is not 'snapfit (VERSION) ...': '${changelog_top}'")
elseif(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog: the latest entry is for ${CMAKE_MATCH_1}, the project is "
                      "${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION} at its top")
endif()

# A stripped install (`cmake --install --strip`, and the package) also drops the compilers'
# version notes, as Debian's own stripping does.
function(snapfit_install_program dir component)
  install(TARGETS snapfit RUNTIME DESTINATION ${dir} COMPONENT ${component} ${ARGN})
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
                  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}/snapfit\"
                                  COMMAND_ERROR_IS_FATAL ANY)
                endif()"
          COMPONENT ${component} ${ARGN})
endfunction()
snapfit_install_program(${CMAKE_INSTALL_BINDIR} local)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/snapfit/assets COMPONENT local)
snapfit_install_program(games games EXCLUDE_FROM_ALL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/games/snapfit/assets
        COMPONENT games EXCLUDE_FROM_ALL)
# Exec names the program, not a path: it is on the PATH in either layout (/usr/games is on
# Debian's).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/snapfit.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT shared)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT shared)

find_program(SNAPFIT_PYTHON python3 REQUIRED)
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
set(icon_outputs)
foreach(size 32 48 64 128 256 512)
  set(icon ${packaging_out}/icons/${size}x${size}/snapfit.png)
  add_custom_command(OUTPUT ${icon}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}/icons/${size}x${size}
                     COMMAND ${SNAPFIT_PYTHON} ${PROJECT_SOURCE_DIR}/tools/icon.py ${icon} ${size}
                     DEPENDS ${PROJECT_SOURCE_DIR}/tools/icon.py
                     COMMENT "Drawing the ${size}px icon")
  list(APPEND icon_outputs ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT shared)
endforeach()

# Games' manual pages are section 6.
set(manpage ${packaging_out}/snapfit.6.gz)
add_custom_command(OUTPUT ${manpage}
                   COMMAND ${SNAPFIT_PYTHON} ${PROJECT_SOURCE_DIR}/tools/manpage.py $<TARGET_FILE:snapfit>
                           ${packaging_out}/snapfit.6
                   COMMAND gzip -9 -n -f ${packaging_out}/snapfit.6
                   DEPENDS snapfit ${PROJECT_SOURCE_DIR}/tools/manpage.py
                   COMMENT "Writing the manual page from --help")
# Debian wants the changelog compressed as hard as gzip can, with no name or time inside, so
# the same changelog makes the same bytes.
set(changelog ${packaging_out}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
                   COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog}
                   DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
                   COMMENT "Compressing the changelog")
add_custom_target(snapfit_packaging ALL DEPENDS ${icon_outputs} ${manpage} ${changelog})
install(FILES ${manpage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT shared)
install(FILES ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT shared)

set(CPACK_PACKAGE_NAME snapfit)
set(CPACK_PACKAGE_VENDOR "Snapfit")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Touch-screen 3D puzzle game: snap the missing pieces into the model")
# Read here rather than named as CPACK_PACKAGE_DESCRIPTION_FILE, which CPack hands the Debian
# generator escaped for XML (an apostrophe comes out as &apos;).
file(READ ${PROJECT_SOURCE_DIR}/packaging/description CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGE_CONTACT "${SNAPFIT_MAINTAINER}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY snapfit)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# One package of the game's layout.
set(CPACK_COMPONENTS_ALL shared games)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
# Debian ships programs without their symbols (a debug build's too, when it is packaged).
set(CPACK_STRIP_FILES ON)
# The libraries the program links (SDL2, GLES, libstdc++...) come from dpkg-shlibdeps; the font
# is read at run time, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_GENERATOR DEB)
include(CPack)

if(SNAPFIT_BUILD_TESTS)
  # The install and the package, tried on this build (tests/packaging); a hardened build's
  # program is checked for its hardening too.
  set(hardened_arg)
  if(SNAPFIT_HARDENED)
    set(hardened_arg --hardened)
  endif()
  add_test(NAME Packaging.InstallAndPackage
           COMMAND ${SNAPFIT_PYTHON} ${PROJECT_SOURCE_DIR}/tests/packaging/install_test.py ${hardened_arg}
                   ${CMAKE_BINARY_DIR})
endif()
