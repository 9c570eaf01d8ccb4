# make install: the two programs, the man pages, the README, the licence,
# the news and the examples (the example gallery and one file or folder per
# BBS), laid out as the FHS has it under CMAKE_INSTALL_PREFIX.
set(CMAKE_INSTALL_DOCDIR share/doc/glintra CACHE PATH "Documentation of Glintra")
include(GNUInstallDirs)

foreach(program glintdoor glintmak)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES man/glintdoor.1 man/glintmak.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES man/glintra.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
# The pages name the documentation directory as the package has it
# (/usr/share/doc/glintra); under another prefix they name that prefix's.
install(CODE "set(GLINTRA_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
set(GLINTRA_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")")
install(SCRIPT cmake/GlintraManPages.cmake)
install(FILES README.md NEWS.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES listmaker/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME README.glintmak.md)
# The demo gallery as it is checked in; demo/run/ is the demo's scratch copy.
file(GLOB glintra_demo_files LIST_DIRECTORIES false ${CMAKE_CURRENT_SOURCE_DIR}/demo/*)
install(FILES ${glintra_demo_files} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/gallery)
# Everything under examples/, as it is laid out there: files readable by
# all, scripts executable too.
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE
  PATTERN "*.sh" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
