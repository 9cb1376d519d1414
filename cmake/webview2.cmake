# The WebView2 SDK for the Windows build: the NuGet package Microsoft.Web.WebView2, as
# restored by scripts/build-windows.sh or by Visual Studio's NuGet or vcpkg. Gives the
# imported target WebView2::Loader (headers, import library, WebView2Loader.dll).
set(WEBVIEW2_SDK_DIR "" CACHE PATH
    "Folder of the Microsoft.Web.WebView2 package (holding build/native/include/WebView2.h)")

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(webview2_arch x86)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(ARM64|arm64|aarch64)$")
  set(webview2_arch arm64)
else()
  set(webview2_arch x64)
endif()

# A vcpkg install lays the same files out as include/, lib/ and bin/.
find_path(WEBVIEW2_INCLUDE_DIR WebView2.h NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  PATHS "${WEBVIEW2_SDK_DIR}/build/native/include" "${WEBVIEW2_SDK_DIR}/include")
find_file(WEBVIEW2_LOADER_IMPLIB NAMES WebView2Loader.dll.lib NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH
  PATHS "${WEBVIEW2_SDK_DIR}/build/native/${webview2_arch}" "${WEBVIEW2_SDK_DIR}/lib")
find_file(WEBVIEW2_LOADER_DLL NAMES WebView2Loader.dll NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  PATHS "${WEBVIEW2_SDK_DIR}/build/native/${webview2_arch}" "${WEBVIEW2_SDK_DIR}/bin")

if(NOT WEBVIEW2_INCLUDE_DIR OR NOT WEBVIEW2_LOADER_IMPLIB OR NOT WEBVIEW2_LOADER_DLL)
  message(FATAL_ERROR
    "WebView2 SDK not found under WEBVIEW2_SDK_DIR='${WEBVIEW2_SDK_DIR}'. Point it at the "
    "Microsoft.Web.WebView2 package (scripts/build-windows.sh restores one).")
endif()

# GNU ld orders a program's import tables by the names of the files it read them from, so
# the SDK's own path would change quelvane.exe's bytes: every build links a copy at the
# same place in its own tree instead.
set(webview2_implib "${PROJECT_BINARY_DIR}/webview2-compat/WebView2Loader.dll.lib")
configure_file("${WEBVIEW2_LOADER_IMPLIB}" "${webview2_implib}" COPYONLY)

add_library(WebView2::Loader SHARED IMPORTED)
set_target_properties(WebView2::Loader PROPERTIES
  IMPORTED_IMPLIB "${webview2_implib}"
  IMPORTED_LOCATION "${WEBVIEW2_LOADER_DLL}"
  INTERFACE_INCLUDE_DIRECTORIES "${WEBVIEW2_INCLUDE_DIR}")

# WebView2.h includes <EventToken.h>; MinGW-w64 ships it in lower case, which a
# case-sensitive file system does not find. A forwarding header in the build tree mends that.
include(CheckIncludeFileCXX)
check_include_file_cxx(EventToken.h WEBVIEW2_HAVE_EVENTTOKEN_H)
if(NOT WEBVIEW2_HAVE_EVENTTOKEN_H)
  set(webview2_compat_dir "${PROJECT_BINARY_DIR}/webview2-compat")
  file(WRITE "${webview2_compat_dir}/EventToken.h" "#include <eventtoken.h>\n")
  set_property(TARGET WebView2::Loader APPEND PROPERTY
    INTERFACE_INCLUDE_DIRECTORIES "${webview2_compat_dir}")
endif()
