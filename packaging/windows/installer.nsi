; The Quelvane setup program: installs the client into Program Files\Quelvane with a
; Start-menu shortcut and an entry among the installed programs; /S installs silently.
; makensis gets VERSION (x.y.z), STAGE (folder of the files to install), ICON and OUTFILE,
; and SIGN, the command that signs a program when the release is given a key.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quelvane"
; The WebView2 runtime's client id in EdgeUpdate, and Microsoft's download page for it.
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_PAGE "https://developer.microsoft.com/microsoft-edge/webview2/#download-section"

!include "MUI2.nsh"
!include "nsDialogs.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

; No file times go in, so that two builds of a commit give the same setup program.
SetDateSave off
; The uninstaller is signed as it is written into the setup program.
!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1"' = 0
!endif

Name "Quelvane"
OutFile "${OUTFILE}"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; The setup's own pages sharp on scaled screens and in the system's visual style.
ManifestDPIAware true
XPStyle on
InstallDir "$PROGRAMFILES64\Quelvane"
; An update goes where the last install went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Quelvane"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Quelvane setup"
VIAddVersionKey "LegalCopyright" "Quelvane developers"

; The pages: the folder, the WebView2 runtime when it is missing, the files, and a last
; page that offers to start the client, in the install folder where its config.ini is.
; Neither the setup nor the uninstaller goes on while the client runs.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Quelvane"
!define MUI_FINISHPAGE_RUN_FUNCTION StartClient

!insertmacro MUI_PAGE_DIRECTORY
Page custom RuntimePage
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var RuntimeVersion

; As Microsoft documents it: the runtime is installed when EdgeUpdate's client key holds a
; version "pv" other than "" and 0.0.0.0, for the machine (the 32-bit view) or the user.
Function FindRuntime
  SetRegView 32
  ReadRegStr $RuntimeVersion HKLM "SOFTWARE\${WEBVIEW2_CLIENT}" "pv"
  SetRegView default
  ${If} $RuntimeVersion == ""
  ${OrIf} $RuntimeVersion == "0.0.0.0"
    ReadRegStr $RuntimeVersion HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $RuntimeVersion == "0.0.0.0"
    StrCpy $RuntimeVersion ""
  ${EndIf}
FunctionEnd

; Shown only when the runtime is missing. The setup cannot bring Microsoft's installer along.
Function RuntimePage
  Call FindRuntime
  ${If} $RuntimeVersion != ""
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Microsoft Edge WebView2 Runtime" "Quelvane needs it to show the game."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 64u "This computer does not have the Microsoft Edge WebView2 Runtime, which Quelvane needs to show the game, and this setup cannot install it.$\r$\n$\r$\nInstall the Evergreen Runtime from Microsoft's download page, before or after Quelvane:"
  Pop $0
  ${NSD_CreateLink} 0 70u 100% 12u "${WEBVIEW2_PAGE}"
  Pop $0
  ${NSD_OnClick} $0 OpenRuntimePage
  nsDialogs::Show
FunctionEnd

Function OpenRuntimePage
  ExecShell "open" "${WEBVIEW2_PAGE}"
FunctionEnd

; The client shows web content and keeps the player's login in their own profile, so it
; must not inherit the setup's administrator rights, nor the account whose credentials
; elevated the setup. The shell that is already running starts it instead, as the
; logged-on player, from the Start-menu shortcut, whose working folder is the install
; folder. Without the shortcut or the shell, the setup starts it itself, elevated.
Function StartClient
  ClearErrors
  ${If} ${FileExists} "$SMPROGRAMS\Quelvane.lnk"
  ${AndIf} ${FileExists} "$WINDIR\explorer.exe"
    Exec '"$WINDIR\explorer.exe" "$SMPROGRAMS\Quelvane.lnk"'
    ${IfNot} ${Errors}
      Return
    ${EndIf}
  ${EndIf}
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\quelvane.exe"'
FunctionEnd

; Files of a running client cannot be replaced or deleted: the player closes it first. A
; silent run fails with 2 instead, leaving everything as it was.
!macro WAIT_FOR_CLOSED_CLIENT WHAT
  ${Do}
    FindWindow $0 "DesktopApp" "Quelvane"
    ${IfThen} $0 == 0 ${|} ${Break} ${|}
    ${If} ${Silent}
      SetErrorLevel 2
      Abort
    ${EndIf}
    ${If} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Quelvane is running. Close it, then choose Retry to go on with the ${WHAT}, or Cancel to stop it." IDCANCEL`
      SetErrorLevel 1
      Abort
    ${EndIf}
  ${Loop}
!macroend

; The shortcut and the uninstall entry are for every user of the machine, as the
; install folder is.
Function .onInit
  SetShellVarContext all
  !insertmacro WAIT_FOR_CLOSED_CLIENT "setup"
FunctionEnd

Function un.onInit
  SetShellVarContext all
  !insertmacro WAIT_FOR_CLOSED_CLIENT "uninstall"
FunctionEnd

Section "Quelvane"
  SetOutPath "$INSTDIR"
  File "${STAGE}\quelvane.exe"
  File "${STAGE}\WebView2Loader.dll"
  ; An update keeps the settings the player made in the config.ini already there.
  SetOverwrite off
  File "${STAGE}\config.ini"
  SetOverwrite on
  File "${STAGE}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut's working folder is the output path, the install folder, where the
  ; client reads its config.ini.
  CreateShortCut "$SMPROGRAMS\Quelvane.lnk" "$INSTDIR\quelvane.exe" "" "$INSTDIR\quelvane.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quelvane"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quelvane.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Quelvane developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Removes exactly what the setup put in place. The browser data in %LOCALAPPDATA%\Quelvane
; belongs to the player and stays; a file the player added keeps the folder.
Section "Uninstall"
  Delete "$SMPROGRAMS\Quelvane.lnk"
  Delete "$INSTDIR\quelvane.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\config.ini"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
