# Installs the client where desktops look for it: the binary, and on Linux its icon in
# the hicolor theme and a desktop entry for the application menu (component "client").
include(GNUInstallDirs)

install(TARGETS quelvane
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT client)
if(NOT WIN32)
  install(FILES "${PROJECT_SOURCE_DIR}/res/quelvane.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps"
    COMPONENT client)
  install(FILES "${PROJECT_SOURCE_DIR}/res/quelvane.desktop"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/applications"
    COMPONENT client)
endif()
