# The Debian package, made by CPack from the install rules: `cpack -G DEB` in the build
# folder writes kelvane_<version>_<arch>.deb there. Everything installed goes in, under
# /usr: both programs, their manual pages, the icons, the desktop entry, the metainfo and,
# where it is built, the Python module.

# Debian's documents of the package: the license as its copyright file, and a changelog.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/kelvane)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" license_terms "${license_text}")
string(REGEX REPLACE "\n$" "" license_terms "${license_terms}")
string(REGEX REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
string(REGEX REPLACE "\n" "\n " license_terms "${license_terms}")
file(WRITE ${CMAKE_BINARY_DIR}/debian/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: Kelvane\n"
     "Source: ${KELVANE_HOMEPAGE}\n\n"
     "Files: *\n"
     "Copyright: 2026 The Kelvane developers\n"
     "License: Expat\n ${license_terms}\n")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog
               @ONLY)
execute_process(COMMAND ${KELVANE_GZIP} -9 -n -f -k ${CMAKE_BINARY_DIR}/debian/changelog
                COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${doc_dir})

set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VENDOR "The Kelvane developers")
set(CPACK_PACKAGE_CONTACT ${KELVANE_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL ${KELVANE_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simulation of fish and sharks on a wrap-around ocean")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kelvane simulates an ocean of fish and sharks on a 72 x 72 field whose
edges wrap around. In every time step, a chronon, fish move and breed, and
sharks eat, move, breed and starve.
.
The window (kelvane) lets you set the starting population and the rules and
watch the field and the counts. The batch runner (kelvane-batch) runs the
same ocean without a window: single runs and sweeps over the rules with
replicates, as CSV tables, summaries and plots.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The libraries the binaries link, with the versions they need, as dpkg-shlibdeps finds
# them; stripped binaries, as Debian ships them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
if(TARGET kelvane_python)
    # The module needs an interpreter and numpy, which the programs do not.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, python3-numpy")
    set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/MoveToPythonPath.cmake)
endif()
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
include(CPack)
