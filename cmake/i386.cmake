# 32-bit x86 build on a 64-bit Debian host with the i386 multiarch packages
# (g++-multilib, libssl-dev:i386, libgtest-dev:i386, libgmock-dev:i386).
# Chosen with -DQEL_ARCH=i386 or -DCMAKE_TOOLCHAIN_FILE=cmake/i386.cmake.
set(QEL_ARCH i386 CACHE STRING "Target architecture (empty: the host's)" FORCE)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
# Only the i386 libraries: never fall back to the host's 64-bit ones.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu/cmake)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
