# The tool's Debian package: `cpack -G DEB` in the native build folder makes
# kirv_VERSION-RELEASE_ARCH.deb of what `cmake --install BUILD --component kirv` puts
# (bin/kirv, its manual page and the setup stub, tools/kirv/CMakeLists.txt) under /usr,
# with the binary stripped and the dependencies dpkg-shlibdeps finds.
# cmake/PackagingDebian.cmake adds what Debian asks of every package (the copyright file,
# the changelog, the manual page compressed) before the package is made.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kirv)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Kirv developers")
set(CPACK_PACKAGE_CONTACT "Kirv developers <kirv@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "archive tool for KIRV archives and Windows setup programs")
set(CPACK_PACKAGE_DESCRIPTION "kirv creates, lists, tests and extracts KIRV archives, the format in which
the setup program for 32-bit Windows carries its files, and packs and
unpacks raw streams with the archive's methods (stored, run-length, LZH).
.
Archives are read as outside input: names that would land outside the
target folder, or that Windows cannot hold as file names, are refused.
The package also holds the setup program's stub, from which kirv writes
a setup for a folder of files without a compiler.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};kirv;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# For cmake/PackagingDebian.cmake: the licence and the release's entry in the changelog
# (a new release adds its version and date here).
set(CPACK_KIRV_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_KIRV_CHANGES "Release ${PROJECT_VERSION}: kirv create, list, test, extract, encode and decode.")
set(CPACK_KIRV_RELEASE_DATE "Sun, 03 Jan 2027 12:00:00 +0000")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PackagingDebian.cmake")
include(CPack)
