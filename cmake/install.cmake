# Installation and the Debian package.
#
#   cmake --install BUILD [--prefix DIR]   twin6 and its two tools in bin, the
#                                          manual page, the README
#   cd BUILD && cpack -G DEB               twin6_RELEASE_ARCH.deb under /usr,
#                                          its dependencies from dpkg-shlibdeps
#
# No control tables are installed: an installed twin6 makes a home of the
# user's own on its first start.
include(GNUInstallDirs)

# The release, as the program states it.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/config/release.h _twin_release_line
     REGEX "kReleaseNumber = \"")
if(NOT _twin_release_line MATCHES "\"([^\"]+)\"")
  message(FATAL_ERROR "no kReleaseNumber in src/config/release.h")
endif()
set(TWIN_RELEASE ${CMAKE_MATCH_1})

# The manual page, compressed as installed manual pages are.
find_program(TWIN_GZIP gzip REQUIRED)
set(_twin_man ${PROJECT_BINARY_DIR}/twin6.1.gz)
add_custom_command(OUTPUT ${_twin_man}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/doc/twin6.1 ${PROJECT_BINARY_DIR}/twin6.1
  COMMAND ${TWIN_GZIP} -9nf ${PROJECT_BINARY_DIR}/twin6.1
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/twin6.1 COMMENT "Compressing the manual page" VERBATIM)
add_custom_target(man_page ALL DEPENDS ${_twin_man})
# Whatever builds twin6 builds its page too, so that `cmake --install` works
# after a build of the program alone (./scripts/run.sh builds no more).
add_dependencies(twin6 man_page)

install(TARGETS twin6 twin6-mktables twin6-mksample RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_twin_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME twin6)
set(CPACK_PACKAGE_VERSION ${TWIN_RELEASE})
set(CPACK_PACKAGE_VENDOR "Twin Data Tools")
set(CPACK_PACKAGE_CONTACT "Twin Data Tools <support@matchfinder.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "finds duplicate and near-duplicate records in dBase III tables")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "TWIN Db MatchFinder orders a dBase III table by a key of chosen fields,
compares each record with its neighbour character by character, classifies
the pairs as exact, probable or possible duplicates, lists them, prints
statistics and can mark exact duplicates deleted. A full-screen program for
an 80x25 terminal that also runs unattended from its command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
