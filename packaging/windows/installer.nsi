; The Windows installer of porteval and corvenna, built by scripts/package-windows with makensis.
;
;   makensis -DVERSION=0.1.0 -DSOURCE=folder -DOUTFILE=setup.exe -DICON=porteval.ico installer.nsi
;
; SOURCE holds the files to install (the same folder that goes into the zip). The installer asks
; whether to install for the current user only (no administrator rights needed, the default) or
; for all users; silently, /S installs for the current user, /S /AllUsers for all users. It writes
; nothing outside its folder, its two Start-menu shortcuts and its entry in "Apps & features";
; the uninstaller removes all three.

; A 64-bit Unicode installer, like the programs (Wine without its 32-bit part runs it too).
Target amd64-unicode
SetCompressor /SOLID lzma

!ifndef VERSION | SOURCE | OUTFILE
  !error "VERSION, SOURCE and OUTFILE must be defined"
!endif

!define PRODUCT_NAME "porteval and corvenna"
!define PUBLISHER "The porteval and corvenna developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\porteval"
; The converter's own settings; removed on uninstall only when the programs left them empty.
!define SETTINGS_KEY "Software\Quorvast\Ostrel"

Name "${PRODUCT_NAME} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT_NAME} ${VERSION}"

; Per user by default; all users when chosen on the first page, or with /AllUsers.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "porteval"
; An earlier installation is found again (its folder and its mode) through its uninstall entry.
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh

!ifndef ICON
  !error "ICON must name the installer's icon (-DICON=porteval.ico)"
!endif
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\porteval.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start porteval"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_LICENSE "${SOURCE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT_NAME} installer"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}, MIT License"

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

; The uninstall entry lives in HKLM for all users, in HKCU for the current user.
!macro WriteUninstallValues ROOT
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\porteval.exe,0"
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD ${ROOT} "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD ${ROOT} "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD ${ROOT} "${UNINSTALL_KEY}" "EstimatedSize" $0
!macroend

Section "porteval and corvenna" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${SOURCE}\porteval.exe"
  File "${SOURCE}\corvenna.exe"
  File "${SOURCE}\porteval-cli.exe"
  File "${SOURCE}\2XSAI.EXE"
  File "${SOURCE}\README.txt"
  File "${SOURCE}\LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; SetShellVarContext (set by the install mode) puts these in the user's or everyone's menu.
  CreateShortCut "$SMPROGRAMS\Porteval.lnk" "$INSTDIR\porteval.exe" "" "$INSTDIR\porteval.exe" 0 \
    SW_SHOWNORMAL "" "Convert RPG Maker 2000/2003 pictures into RPG Maker XP resources"
  CreateShortCut "$SMPROGRAMS\Corvenna.lnk" "$INSTDIR\corvenna.exe" "" "$INSTDIR\corvenna.exe" 0 \
    SW_SHOWNORMAL "" "Open your RPG Maker XP projects in the editor or start their games"

  ${If} $MultiUser.InstallMode == "AllUsers"
    !insertmacro WriteUninstallValues HKLM
  ${Else}
    !insertmacro WriteUninstallValues HKCU
  ${EndIf}
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Porteval.lnk"
  Delete "$SMPROGRAMS\Corvenna.lnk"

  Delete "$INSTDIR\porteval.exe"
  Delete "$INSTDIR\corvenna.exe"
  Delete "$INSTDIR\porteval-cli.exe"
  Delete "$INSTDIR\2XSAI.EXE"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: files the user put there stay.
  RMDir "$INSTDIR"

  ${If} $MultiUser.InstallMode == "AllUsers"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${Else}
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${EndIf}
  ; The converter's remembered folders stay for a later installation; an empty key goes.
  DeleteRegKey /ifempty HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Quorvast"
SectionEnd
