# Installs the client (component "client"): the binary, on Windows with the WebView2 loader
# beside it, on Linux with its hicolor icon and a desktop entry for the application menu.
include(GNUInstallDirs)

install(TARGETS quelvane
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT client)
if(WIN32)
  # Windows looks for the loader quelvane.exe imports in the program's own folder first;
  # without it the installed client does not start.
  install(FILES "$<TARGET_FILE:WebView2::Loader>"
    DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT client)
else()
  install(FILES "${PROJECT_SOURCE_DIR}/res/quelvane.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps"
    COMPONENT client)
  install(FILES "${PROJECT_SOURCE_DIR}/res/quelvane.desktop"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/applications"
    COMPONENT client)
endif()
