# The Windows release, target windows_package: quelvane-<version>-win64.zip, the client to
# unpack anywhere, quelvane-<version>-setup.exe, its NSIS installer, and SHA256SUMS of the
# two, in the build folder. Built with everything when makensis (Debian package nsis) and
# Python are there. Its programs are signed when a key is given (packaging/windows/sign.sh).
find_program(QUELVANE_MAKENSIS makensis)
find_package(Python3 COMPONENTS Interpreter)
find_package(Git)

set(release_stage "${PROJECT_BINARY_DIR}/windows-package")
set(release_zip "${PROJECT_BINARY_DIR}/quelvane-${PROJECT_VERSION}-win64.zip")
set(release_setup "${PROJECT_BINARY_DIR}/quelvane-${PROJECT_VERSION}-setup.exe")
set(release_sums "${PROJECT_BINARY_DIR}/SHA256SUMS")
set(release_tools "${PROJECT_SOURCE_DIR}/packaging/windows")
set(release_nsi "${release_tools}/installer.nsi")
set(release_icon "${PROJECT_SOURCE_DIR}/res/quelvane.ico")
set(release_staged_files "${release_stage}/quelvane.exe" "${release_stage}/WebView2Loader.dll" "${release_stage}/config.ini"
                 "${release_stage}/README.txt")

# The text files in Windows' line ends, so that every Windows editor shows their lines.
configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/config.ini.in" "${release_stage}/config.ini"
  @ONLY NEWLINE_STYLE CRLF)
configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in" "${release_stage}/README.txt"
  @ONLY NEWLINE_STYLE CRLF)

# The zip's entries and the shipped client's PE header are dated from the commit (or
# SOURCE_DATE_EPOCH), so that two builds of a commit give the same bytes; a tree without its
# history takes 1980-01-01.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(release_epoch "$ENV{SOURCE_DATE_EPOCH}")
elseif(GIT_FOUND)
  execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE release_epoch
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT release_epoch MATCHES "^[0-9]+$")
  set(release_epoch 315532800)
endif()

# The shipped client carries no debug information. strip writes a PE header time of its
# own: the current one unless SOURCE_DATE_EPOCH is set.
if(CMAKE_STRIP)
  set(release_strip_exe COMMAND "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=${release_epoch}
                        "${CMAKE_STRIP}" "${release_stage}/quelvane.exe")
endif()
# Signing reads its key from the environment when the release is written; the signer is a
# shell script, so a build on a Windows host makes an unsigned release.
if(CMAKE_HOST_UNIX)
  set(release_sign "${release_tools}/sign.sh")
  set(release_sign_exe COMMAND "${release_sign}" "${release_stage}/quelvane.exe")
  set(release_sign_setup COMMAND "${release_sign}" "${release_setup}")
  set(release_nsis_sign "-DSIGN=${release_sign}")
endif()
add_custom_command(
  OUTPUT "${release_stage}/quelvane.exe" "${release_stage}/WebView2Loader.dll"
  COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:quelvane>" "${release_stage}/quelvane.exe"
  ${release_strip_exe}
  ${release_sign_exe}
  COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:WebView2::Loader>"
          "${release_stage}/WebView2Loader.dll"
  DEPENDS quelvane ${release_sign}
  COMMENT "Staging the Windows release")

add_custom_command(
  OUTPUT "${release_zip}"
  COMMAND "${Python3_EXECUTABLE}" "${release_tools}/make_zip.py" "${release_zip}" ${release_epoch}
          ${release_staged_files}
  DEPENDS ${release_staged_files} "${release_tools}/make_zip.py"
  COMMENT "Writing quelvane-${PROJECT_VERSION}-win64.zip")

add_custom_command(
  OUTPUT "${release_setup}"
  COMMAND "${QUELVANE_MAKENSIS}" -V2 "-DVERSION=${PROJECT_VERSION}" "-DSTAGE=${release_stage}"
          "-DICON=${release_icon}" "-DOUTFILE=${release_setup}" ${release_nsis_sign}
          "${release_nsi}"
  ${release_sign_setup}
  DEPENDS "${release_nsi}" "${release_icon}" ${release_staged_files} ${release_sign}
  COMMENT "Writing quelvane-${PROJECT_VERSION}-setup.exe")

add_custom_command(
  OUTPUT "${release_sums}"
  COMMAND "${Python3_EXECUTABLE}" "${release_tools}/write_sha256sums.py" "${release_sums}"
          "${release_zip}" "${release_setup}"
  DEPENDS "${release_zip}" "${release_setup}" "${release_tools}/write_sha256sums.py"
  COMMENT "Writing SHA256SUMS")

if(QUELVANE_MAKENSIS AND Python3_Interpreter_FOUND)
  add_custom_target(windows_package ALL
    DEPENDS "${release_zip}" "${release_setup}" "${release_sums}")
  # For the release tests.
  set(QUELVANE_WINDOWS_STAGE "${release_stage}")
  set(QUELVANE_WINDOWS_ZIP "${release_zip}")
  set(QUELVANE_WINDOWS_SETUP "${release_setup}")
else()
  add_custom_target(windows_package
    COMMAND "${CMAKE_COMMAND}" -E echo
            "The release needs makensis (Debian package nsis) and Python 3"
    COMMAND "${CMAKE_COMMAND}" -E false)
endif()
