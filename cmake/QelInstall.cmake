# Install rules: the programs and libnevrim in the usual layout; the
# stand-ins and qelsim only as the "simulator" component, so an installed
# suite on a real server loads the platform's own libraries by their names.

# Programs a user runs without root go to bin, the ones that need root to sbin.
set(qel_user_programs kovadi sorpen morbay)
set(qel_root_programs holvap lumvek pardic)
install(TARGETS ${qel_user_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${qel_root_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})
install(TARGETS nevrim LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/nevrim/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/nevrim
        FILES_MATCHING PATTERN "*.h")
install(FILES ${CMAKE_SOURCE_DIR}/morbay/morbay.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(qel_standins zqhipm ipmi zqsupt zqecfl zqsgen zqship zqhbas zqsecp32 vmkmgmt vmlibs)
install(TARGETS ${qel_standins} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        COMPONENT simulator EXCLUDE_FROM_ALL)
install(TARGETS qelsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT simulator EXCLUDE_FROM_ALL)
