# Run by make install after the man pages are in place: each page names the
# documentation directory of the prefix it was installed under, where its
# source names the package's /usr/share/doc/glintra.
foreach(page man1/glintdoor.1 man1/glintmak.1 man5/glintra.5)
  set(file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${GLINTRA_MANDIR}/${page}")
  file(READ "${file}" text)
  string(REPLACE "/usr/share/doc/glintra" "${CMAKE_INSTALL_PREFIX}/${GLINTRA_DOCDIR}" text "${text}")
  file(WRITE "${file}" "${text}")
endforeach()
