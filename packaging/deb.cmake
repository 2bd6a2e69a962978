# The Debian package (make package): both programs, their desktop entries and icons (installed by
# their own folders), the man pages, the copyright file and the changelog, as Debian lays them out.
# Its dependencies are what dpkg-shlibdeps finds in the programs, and Qt's own translations, which
# the windows load at start.

find_program(GZIP gzip REQUIRED)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
# Compressed without a name or a time inside (-n), so that the same sources give the same bytes.
function(rebarcut_gzip source target)
    add_custom_command(OUTPUT ${packaging_out}/${target}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}
        COMMAND ${GZIP} -9nc ${source} > ${packaging_out}/${target}
        DEPENDS ${source} VERBATIM)
    set(packaging_files ${packaging_files} ${packaging_out}/${target} PARENT_SCOPE)
endfunction()
set(packaging_files)
rebarcut_gzip(${CMAKE_CURRENT_LIST_DIR}/man/rebarcut.1 rebarcut.1.gz)
rebarcut_gzip(${CMAKE_CURRENT_LIST_DIR}/man/rebarcut-gui.1 rebarcut-gui.1.gz)
rebarcut_gzip(${CMAKE_CURRENT_LIST_DIR}/debian/changelog changelog.gz)
add_custom_target(rebarcut_packaging_files ALL DEPENDS ${packaging_files})

install(FILES ${packaging_out}/rebarcut.1.gz ${packaging_out}/rebarcut-gui.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${packaging_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rebarcut)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "rebarcut developers <rebarcut@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cutting patterns and cutting plans of reinforcing bars")
# CPack puts the summary first and indents the rest; an empty line becomes Debian's " .".
set(CPACK_PACKAGE_DESCRIPTION "rebarcut lists every valid cutting pattern of a bar list of stock
lengths and piece lengths (rebarcut), and finds which bars to cut, with which
pattern and how many times, so that the pieces of an order come from the least
stock, with a proof of how good the plan is, per bar size, with weights,
offcuts, a cut list and a printed report (rebarcut plan).

Both run in a window in Traditional Chinese as well (rebarcut-gui,
rebarcut-gui --plan).")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-translations-l10n)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-arphic-ukai)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
