# argtable2 for the build's architecture; sets ARGTABLE2_LIB.
# Debian's libargtable2 packages do not install beside each other across
# architectures, so an i386 build unpacks the i386 runtime into its own tree
# (apt-get download, dpkg-deb -x), links that and uses the host's header.
if(QEL_ARCH STREQUAL "i386")
  set(_deps ${CMAKE_BINARY_DIR}/deps/argtable2-i386)
  set(_so ${_deps}/usr/lib/i386-linux-gnu/libargtable2.so.0)
  if(NOT EXISTS ${_so})
    file(MAKE_DIRECTORY ${_deps})
    execute_process(COMMAND apt-get download libargtable2-0:i386 WORKING_DIRECTORY ${_deps}
                    RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_VARIABLE _err)
    file(GLOB _debs ${_deps}/libargtable2-0_*_i386.deb)
    if(NOT _rc EQUAL 0 OR NOT _debs)
      message(FATAL_ERROR "argtable2: 'apt-get download libargtable2-0:i386' failed (${_err}); "
                          "run scripts/setup with QEL_ARCH=i386 (it adds the i386 architecture)")
    endif()
    list(GET _debs 0 _deb)
    execute_process(COMMAND dpkg-deb -x ${_deb} ${_deps} RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0 OR NOT EXISTS ${_so})
      message(FATAL_ERROR "argtable2: could not unpack ${_deb}")
    endif()
  endif()
  find_path(ARGTABLE2_INCLUDE argtable2.h PATHS /usr/include NO_DEFAULT_PATH REQUIRED)
  # Beside the programs' libraries, so their search path finds it at run time.
  file(COPY ${_so} DESTINATION ${CMAKE_LIBRARY_OUTPUT_DIRECTORY} FOLLOW_SYMLINK_CHAIN)
  # Linked by soname through -L, so no absolute folder enters the programs' search path.
  # The folder is a link option, which CMake quotes (the build's path may hold blanks).
  add_library(qel_argtable2 INTERFACE)
  target_include_directories(qel_argtable2 INTERFACE ${ARGTABLE2_INCLUDE})
  target_link_options(qel_argtable2 INTERFACE "-L${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
  target_link_libraries(qel_argtable2 INTERFACE "-l:libargtable2.so.0")
  set(ARGTABLE2_LIB qel_argtable2)
else()
  find_library(ARGTABLE2_LIB NAMES argtable2 REQUIRED)
endif()
if(QEL_ARCH STREQUAL "i386")
  # The unpacked runtime goes with an installed i386 suite: the host has no
  # i386 argtable2 of its own.
  get_filename_component(_argtable2_file ${_so} REALPATH)
  install(FILES ${_argtable2_file} DESTINATION ${CMAKE_INSTALL_LIBDIR} RENAME libargtable2.so.0)
endif()
