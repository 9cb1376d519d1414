# The Windows release, target windows_package: quelvane-<version>-win64.zip, the client to
# unpack anywhere, and quelvane-<version>-setup.exe, its NSIS installer, in the build folder.
# Built with everything when makensis is there (Debian package nsis).
find_program(QUELVANE_MAKENSIS makensis)

set(release_stage "${PROJECT_BINARY_DIR}/windows-package")
set(release_zip "${PROJECT_BINARY_DIR}/quelvane-${PROJECT_VERSION}-win64.zip")
set(release_setup "${PROJECT_BINARY_DIR}/quelvane-${PROJECT_VERSION}-setup.exe")
set(release_nsi "${PROJECT_SOURCE_DIR}/packaging/windows/installer.nsi")
set(release_icon "${PROJECT_SOURCE_DIR}/res/quelvane.ico")
set(release_files quelvane.exe WebView2Loader.dll config.ini README.txt)
set(release_staged_files "${release_stage}/quelvane.exe" "${release_stage}/WebView2Loader.dll" "${release_stage}/config.ini"
                 "${release_stage}/README.txt")

# The text files in Windows' line ends, so that every Windows editor shows their lines.
configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/config.ini.in" "${release_stage}/config.ini"
  @ONLY NEWLINE_STYLE CRLF)
configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in" "${release_stage}/README.txt"
  @ONLY NEWLINE_STYLE CRLF)

# The shipped client carries no debug information.
if(CMAKE_STRIP)
  set(release_strip_exe COMMAND "${CMAKE_STRIP}" "${release_stage}/quelvane.exe")
endif()
add_custom_command(
  OUTPUT "${release_stage}/quelvane.exe" "${release_stage}/WebView2Loader.dll"
  COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:quelvane>" "${release_stage}/quelvane.exe"
  ${release_strip_exe}
  COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:WebView2::Loader>"
          "${release_stage}/WebView2Loader.dll"
  DEPENDS quelvane
  COMMENT "Staging the Windows release")

add_custom_command(
  OUTPUT "${release_zip}"
  COMMAND "${CMAKE_COMMAND}" -E rm -f "${release_zip}"
  COMMAND "${CMAKE_COMMAND}" -E tar cf "${release_zip}" --format=zip ${release_files}
  WORKING_DIRECTORY "${release_stage}"
  DEPENDS ${release_staged_files}
  COMMENT "Writing quelvane-${PROJECT_VERSION}-win64.zip")

add_custom_command(
  OUTPUT "${release_setup}"
  COMMAND "${QUELVANE_MAKENSIS}" -V2 "-DVERSION=${PROJECT_VERSION}" "-DSTAGE=${release_stage}"
          "-DICON=${release_icon}" "-DOUTFILE=${release_setup}" "${release_nsi}"
  DEPENDS "${release_nsi}" "${release_icon}" ${release_staged_files}
  COMMENT "Writing quelvane-${PROJECT_VERSION}-setup.exe")

if(QUELVANE_MAKENSIS)
  add_custom_target(windows_package ALL DEPENDS "${release_zip}" "${release_setup}")
  # For the release tests.
  set(QUELVANE_WINDOWS_STAGE "${release_stage}")
  set(QUELVANE_WINDOWS_ZIP "${release_zip}")
  set(QUELVANE_WINDOWS_SETUP "${release_setup}")
else()
  add_custom_target(windows_package
    COMMAND "${CMAKE_COMMAND}" -E echo "The setup program needs makensis (Debian package nsis)"
    COMMAND "${CMAKE_COMMAND}" -E false)
endif()
