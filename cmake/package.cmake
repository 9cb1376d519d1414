# Debian package of the client, built by CPack (cpack -G DEB in the build folder):
# quelvane_<version>_<arch>.deb with its Depends computed from the binary.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quelvane")
set(CPACK_PACKAGE_VENDOR "Quelvane developers")
set(CPACK_PACKAGE_CONTACT "Quelvane developers <dev@quelvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop client for the Quelvane browser game")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

# Only the client goes into the package; the library's files stay for cmake --install.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL client)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_PACKAGE_NAME "quelvane")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The summary above is the synopsis line; this is the body below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Opens one window titled Quelvane, fills it with an embedded web browser
(WebKitGTK) and opens the game's entry page. Launch settings come from
config.ini in the current directory.")
# dpkg-shlibdeps reads the libraries the binary links and writes Depends from them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
