# make install: the two programs, the man pages, the README and the example
# gallery, laid out as the FHS has it under CMAKE_INSTALL_PREFIX.
set(CMAKE_INSTALL_DOCDIR share/doc/glintra CACHE PATH "Documentation of Glintra")
include(GNUInstallDirs)

foreach(program glintdoor glintmak)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES man/glintdoor.1 man/glintmak.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES man/glintra.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES listmaker/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME README.glintmak.md)
# The demo gallery as it is checked in; demo/run/ is the demo's scratch copy.
file(GLOB glintra_demo_files LIST_DIRECTORIES false ${CMAKE_CURRENT_SOURCE_DIR}/demo/*)
install(FILES ${glintra_demo_files} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/gallery)
