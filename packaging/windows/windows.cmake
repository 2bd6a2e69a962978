# The Windows installer (build/windows/rebarcut-setup.exe): the deploy folder gathered by
# scripts/windows-deploy from the programs and the Windows libraries, packed by NSIS.
find_program(MAKENSIS makensis REQUIRED)
set(deploy ${PROJECT_BINARY_DIR}/deploy)
set(setup ${PROJECT_BINARY_DIR}/rebarcut-setup.exe)
add_custom_command(OUTPUT ${setup}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-deploy ${PROJECT_BINARY_DIR}
            ${REBARCUT_WINDOWS_PREFIX} ${deploy}
    COMMAND ${MAKENSIS} -V2 -DDEPLOY=${deploy} -DVERSION=${PROJECT_VERSION} -DOUT=${setup}
            ${CMAKE_CURRENT_LIST_DIR}/installer.nsi
    DEPENDS rebarcut rebarcut-gui ${CMAKE_CURRENT_LIST_DIR}/installer.nsi
            ${PROJECT_SOURCE_DIR}/scripts/windows-deploy
    COMMENT "Windows installer rebarcut-setup.exe"
    VERBATIM)
add_custom_target(windows_installer ALL DEPENDS ${setup})
