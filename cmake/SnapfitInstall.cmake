# `cmake --install` and `cpack -G DEB`: the program in bin/, its assets in share/snapfit/assets
# (where the program looks beside its bin/ folder), a desktop entry, icons in every size a
# launcher asks for, and the manual page made from --help.
include(GNUInstallDirs)

install(TARGETS snapfit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/snapfit/assets)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/snapfit.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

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
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

set(manpage ${packaging_out}/snapfit.6.gz)
add_custom_command(OUTPUT ${manpage}
                   COMMAND ${SNAPFIT_PYTHON} ${PROJECT_SOURCE_DIR}/tools/manpage.py $<TARGET_FILE:snapfit>
                           ${packaging_out}/snapfit.6
                   COMMAND gzip -9 -n -f ${packaging_out}/snapfit.6
                   DEPENDS snapfit ${PROJECT_SOURCE_DIR}/tools/manpage.py
                   COMMENT "Writing the manual page from --help")
add_custom_target(snapfit_packaging ALL DEPENDS ${icon_outputs} ${manpage})
install(FILES ${manpage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

set(CPACK_PACKAGE_NAME snapfit)
set(CPACK_PACKAGE_VENDOR "Snapfit")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Touch-screen 3D puzzle game: snap the missing pieces into the model")
set(CPACK_PACKAGE_CONTACT "Snapfit developers <snapfit@localhost>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY snapfit)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
# The libraries the program links (SDL2, GLES, libstdc++...) come from dpkg-shlibdeps; the font
# is read at run time, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_GENERATOR DEB)
include(CPack)

if(SNAPFIT_BUILD_TESTS)
  # The install and the package, tried on this build (tests/packaging).
  add_test(NAME Packaging.InstallAndPackage
           COMMAND ${SNAPFIT_PYTHON} ${PROJECT_SOURCE_DIR}/tests/packaging/install_test.py ${CMAKE_BINARY_DIR})
endif()
