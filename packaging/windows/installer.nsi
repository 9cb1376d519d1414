; The Quelvane setup program: installs the client into Program Files\Quelvane with a
; Start-menu shortcut and an entry among the installed programs; /S installs silently.
; makensis gets VERSION (x.y.z), STAGE (folder of the files to install), ICON and OUTFILE,
; and SIGN, the command that signs a program when the release is given a key.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quelvane"

; No file times go in, so that two builds of a commit give the same setup program.
SetDateSave off
; The uninstaller is signed as it is written into the setup program.
!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1"' = 0
!endif

Name "Quelvane"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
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

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The shortcut and the uninstall entry are for every user of the machine, as the
; install folder is.
Function .onInit
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Section "Quelvane"
  SetOutPath "$INSTDIR"
  File "${STAGE}\quelvane.exe"
  File "${STAGE}\WebView2Loader.dll"
  File "${STAGE}\config.ini"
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
