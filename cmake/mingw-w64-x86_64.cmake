# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix thread
# model, so std::thread and std::mutex work). The tests run under Wine through
# the emulator script that cmake/Win32Testing.cmake writes into the build.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORLINK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORLINK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORLINK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VORLINK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VORLINK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Unicode Win32 entry points everywhere. The program runs on Windows 10 and 11
# (the manifest); the headers stay at the 8.1 level and every call newer than
# that is looked up at run time, so the import table names none of them.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0603 WINVER=0x0603)

# The runtime (libgcc, libstdc++, winpthread) goes into each executable, so
# nothing but system DLLs has to ship beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# GoogleTest is built from source inside the cross build.
set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/win32-gtest CACHE PATH "" FORCE)

# pkg-config must not hand the Linux libraries to this build.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${VORLINK_MINGW_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Header-only libraries of the build machine (Debian's nlohmann-json3-dev) are
# shared with the cross build through a folder that holds only them.
set(VORLINK_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
if(NOT EXISTS ${VORLINK_HOST_HEADERS}/nlohmann AND EXISTS /usr/include/nlohmann)
  file(MAKE_DIRECTORY ${VORLINK_HOST_HEADERS})
  file(CREATE_LINK /usr/include/nlohmann ${VORLINK_HOST_HEADERS}/nlohmann SYMBOLIC)
endif()
set(CMAKE_CXX_FLAGS_INIT "-isystem ${VORLINK_HOST_HEADERS}")
