# The Debian package: `cpack -G DEB` in the build folder makes
# fareprobe_<version>_<arch>.deb from the install rules. Its dependencies
# come from the programs' shared libraries (dpkg-shlibdeps), not from a list.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fareprobe)
set(CPACK_PACKAGE_VENDOR Skytramper)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Fare Probe maintainers <fareprobe@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "test client for a flight-fare server, with a demo server")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Fare Probe drives a flight-fare and booking server that speaks a NUL-framed
text protocol over one TCP connection, and shows its raw answers.
.
The package holds the window program fareprobe, the demo fare server
fareprobe-server and the command-line companion fareprobe-send for scripts
and CI.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${FAREPROBE_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
