# Installation and the Debian package.
#
#   cmake --install BUILD [--prefix DIR]   twin6 and its two tools in bin, their
#                                          manual pages, the README, the
#                                          copyright file and the changelog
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

# The manual pages and the Debian changelog, compressed as installed ones
# are (gzip -n: no name or time inside, so a rebuild gives the same bytes).
find_program(TWIN_GZIP gzip REQUIRED)
set(_twin_docs)
function(twin_gzipped source name)
  set(_out ${PROJECT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${PROJECT_BINARY_DIR}/${name}
    COMMAND ${TWIN_GZIP} -9nf ${PROJECT_BINARY_DIR}/${name}
    DEPENDS ${source} COMMENT "Compressing ${name}" VERBATIM)
  set(_twin_docs ${_twin_docs} ${_out} PARENT_SCOPE)
endfunction()
set(_twin_programs twin6 twin6-mktables twin6-mksample)
foreach(_program ${_twin_programs})
  twin_gzipped(${PROJECT_SOURCE_DIR}/doc/${_program}.1 ${_program}.1)
endforeach()
set(_twin_pages ${_twin_docs})
# The package's version is the release, without a Debian revision, so the
# Debian changelog is installed under the name of a native package's.
twin_gzipped(${PROJECT_SOURCE_DIR}/doc/debian/changelog changelog)
add_custom_target(man_page ALL DEPENDS ${_twin_docs})
# Whatever builds a program builds the pages too, so that `cmake --install`
# works after a build of the programs alone (./scripts/run.sh builds no more).
foreach(_program ${_twin_programs})
  add_dependencies(${_program} man_page)
endforeach()

install(TARGETS ${_twin_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_twin_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/doc/debian/copyright
        ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
