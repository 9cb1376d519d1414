# Installs the client component of the Windows build into a scratch prefix and checks that
# quelvane.exe has the WebView2 loader it imports beside it, as the SDK ships it.
# Run as: cmake -DBUILD_DIR= -DPREFIX= -DLOADER= -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                        --component client
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()

file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
set(expected bin/WebView2Loader.dll bin/quelvane.exe)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed: '${installed}', expected: '${expected}'")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${PREFIX}/bin/WebView2Loader.dll"
                        "${LOADER}"
  RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "the installed WebView2Loader.dll is not the SDK's ${LOADER}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
