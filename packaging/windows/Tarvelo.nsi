; The Windows installer: the standalone app and tarvelo-cli into Program
; Files, the VST3 bundle into the system-wide VST3 folder where Windows hosts
; look (%CommonProgramFiles%\VST3), a Start-menu entry and an uninstaller
; listed under Programs and Features. Per machine and 64-bit only.
;
; scripts/package --windows builds it (scripts/lib/package.sh) with:
;   PRODUCT    the product's name (the app, the bundle and the menu entry)
;   VERSION    the project's version, MAJOR.MINOR.PATCH
;   PUBLISHER  the plug-in's company name
;   STAGE      a folder holding what is installed, laid out as the zip is:
;              PRODUCT.exe, tarvelo-cli.exe, COPYRIGHT.txt, LICENSE.txt,
;              licences\, PRODUCT.vst3\
;   OUTFILE    the installer to write
; all taken from the build, so the project keeps one record of each.
;
; Silent install and uninstall: /S. The uninstaller removes exactly what the
; installer put in place; the user's settings (%APPDATA%\PRODUCT) stay.

!ifndef PRODUCT | VERSION | PUBLISHER | STAGE | OUTFILE
  !error "makensis needs /DPRODUCT /DVERSION /DPUBLISHER /DSTAGE /DOUTFILE (scripts/package --windows passes them)"
!endif

Unicode true
; A 64-bit installer: it runs only on 64-bit Windows and sees the registry
; and the folders as 64-bit programs do.
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define BUNDLE "${PRODUCT}.vst3"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; An update goes where the last install went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PUBLISHER} ${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PRODUCT}.exe"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Per machine: Program Files, the shared VST3 folder and HKLM need an
; administrator, and the Start-menu entry is for every user.
!macro RequireAdministrator
  SetShellVarContext all
  SetRegView 64
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_ICONSTOP "Installing ${PRODUCT} for all users needs an administrator." /SD IDOK
    SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
    Quit
  ${EndIf}
!macroend

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${PRODUCT} needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  !insertmacro RequireAdministrator
FunctionEnd

Function un.onInit
  !insertmacro RequireAdministrator
FunctionEnd

Section "${PRODUCT}"
  SetOutPath "$INSTDIR"
  File "${STAGE}\${PRODUCT}.exe"
  File "${STAGE}\tarvelo-cli.exe"
  File "${STAGE}\COPYRIGHT.txt"
  File "${STAGE}\LICENSE.txt"
  File /r "${STAGE}\licences"

  ; A bundle replaces any earlier one whole, so no file of an older build
  ; lingers inside it.
  RMDir /r "$COMMONFILES64\VST3\${BUNDLE}"
  SetOutPath "$COMMONFILES64\VST3"
  File /r "${STAGE}\${BUNDLE}"

  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PRODUCT}.exe"

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PRODUCT}.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; The size Programs and Features shows, in KiB.
  SectionGetSize 0 $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Only what the installer wrote: the settings in %APPDATA%\${PRODUCT} are the
; user's, and the shared VST3 folder stays for other plug-ins.
Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  RMDir /r "$COMMONFILES64\VST3\${BUNDLE}"
  Delete "$INSTDIR\${PRODUCT}.exe"
  Delete "$INSTDIR\tarvelo-cli.exe"
  Delete "$INSTDIR\COPYRIGHT.txt"
  Delete "$INSTDIR\LICENSE.txt"
  RMDir /r "$INSTDIR\licences"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
