# Cross build for 64-bit Windows with Debian's mingw-w64. The -posix compilers, not Debian's
# default -win32 ones: GCC 12's -win32 variant has no std::thread, mutex, condition_variable or
# future. (Qt refuses a toolchain file named like its own qt.toolchain.cmake, hence this name.)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

# The Windows libraries built by scripts/windows-libraries: REBARCUT_WINDOWS_PREFIX names them
# (the script prints it; the windows preset passes it on).
if(NOT REBARCUT_WINDOWS_PREFIX AND DEFINED ENV{REBARCUT_WINDOWS_PREFIX})
    set(REBARCUT_WINDOWS_PREFIX $ENV{REBARCUT_WINDOWS_PREFIX})
endif()
if(NOT REBARCUT_WINDOWS_PREFIX)
    # Without them CMake and pkg-config would find the machine's own (Linux) libraries.
    message(FATAL_ERROR "REBARCUT_WINDOWS_PREFIX names no Windows libraries: run "
                        "scripts/windows-libraries and pass the folder it prints (make windows does)")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet} ${REBARCUT_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config (COIN-OR's .pc files) looks only at the Windows libraries.
set(ENV{PKG_CONFIG_LIBDIR} ${REBARCUT_WINDOWS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
list(APPEND CMAKE_PREFIX_PATH ${REBARCUT_WINDOWS_PREFIX})
# The Windows Qt runs the machine's own moc, rcc and uic (Debian's Qt of the same version).
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
