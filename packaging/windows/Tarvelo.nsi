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
;
; "Add tarvelo-cli to PATH" (off unless chosen on the components page, or
; /ADDTOPATH with /S) appends the install folder to the system-wide Path. An
; install without it, and the uninstaller, take the folder out again when an
; earlier install put it there; nothing else of the Path changes.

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
!include "Sections.nsh"
!include "FileFunc.nsh"
!include "WinMessages.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define BUNDLE "${PRODUCT}.vst3"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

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
!insertmacro MUI_PAGE_COMPONENTS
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

Function un.onInit
  !insertmacro RequireAdministrator
FunctionEnd

; The Path's entries are read and written whole; a Path longer than the
; installer's strings can hold is left alone rather than cut short.
!macro PathFunctions UN
; Takes the Path's value off the stack and leaves on it the value without the
; install folder, and under that 1 when the folder was among its entries.
Function ${UN}PathWithoutInstallFolder
  Exch $0 ; the Path
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  StrCpy $1 "" ; what is kept
  StrCpy $5 0  ; entries dropped
  ${Do}
    ; The next entry runs to the next ";" or the end.
    StrCpy $2 0
    ${Do}
      StrCpy $3 $0 1 $2
      ${IfThen} $3 == "" ${|} ${ExitDo} ${|}
      ${IfThen} $3 == ";" ${|} ${ExitDo} ${|}
      IntOp $2 $2 + 1
    ${Loop}
    StrCpy $4 $0 $2
    ; StrCmp (==) ignores case, as Windows does in file names.
    ${If} $4 == "$INSTDIR"
    ${OrIf} $4 == "$INSTDIR\"
      IntOp $5 $5 + 1
    ${ElseIf} $1 == ""
      StrCpy $1 $4
    ${Else}
      StrCpy $1 "$1;$4"
    ${EndIf}
    ${IfThen} $3 == "" ${|} ${ExitDo} ${|}
    IntOp $2 $2 + 1
    StrCpy $0 $0 "" $2
  ${Loop}
  ${If} $5 > 0
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Exch $1
  Exch
  Exch $0
  Exch
FunctionEnd

; Takes the install folder out of the Path when an earlier install put it
; there (the uninstall key says so).
Function ${UN}RemoveInstallFolderFromPath
  ClearErrors
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "AddedToPath"
  ${If} ${Errors}
  ${OrIf} $0 != 1
    Return
  ${EndIf}
  ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
  StrLen $1 $0
  ${If} $1 >= ${NSIS_MAX_STRLEN_MINUS_ONE}
    DetailPrint "The Path is too long to change here; take $INSTDIR out of it by hand."
    Return
  ${EndIf}
  Push $0
  Call ${UN}PathWithoutInstallFolder
  Pop $0
  Pop $1
  ${If} $1 == 1
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" $0
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  ${EndIf}
  DeleteRegValue HKLM "${UNINSTALL_KEY}" "AddedToPath"
FunctionEnd
!macroend
!define /math NSIS_MAX_STRLEN_MINUS_ONE ${NSIS_MAX_STRLEN} - 1
!insertmacro PathFunctions ""
!insertmacro PathFunctions "un."

Section "${PRODUCT}" SecProgram
  SectionIn RO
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

; Off by default: a command-line tool on every user's Path is the user's
; choice. Appended to the system-wide Path, after what is there.
Section /o "Add tarvelo-cli to PATH" SecPath
  ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
  StrLen $1 $0
  StrLen $2 "$INSTDIR"
  IntOp $2 $2 + $1
  ${If} $2 >= ${NSIS_MAX_STRLEN_MINUS_ONE}
    MessageBox MB_ICONEXCLAMATION "The Path is too long to add $INSTDIR to it here; add it by hand to run tarvelo-cli from anywhere." /SD IDOK
    Return
  ${EndIf}
  Push $0
  Call PathWithoutInstallFolder
  Pop $3
  Pop $1
  ${If} $1 == 1
    ; There already: an earlier install or the user put it there.
    Return
  ${EndIf}
  ${If} $0 == ""
    StrCpy $0 "$INSTDIR"
  ${Else}
    StrCpy $0 "$0;$INSTDIR"
  ${EndIf}
  WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "AddedToPath" 1
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
SectionEnd

; An update without the option takes out what an earlier install added.
Section "-PathUnchosen"
  ${IfNot} ${SectionIsSelected} ${SecPath}
    Call RemoveInstallFolderFromPath
  ${EndIf}
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "The app, tarvelo-cli and the VST3 plug-in."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} "Lets a command prompt run tarvelo-cli from any folder: adds $INSTDIR to the Path of every user."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${PRODUCT} needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  !insertmacro RequireAdministrator
  ; /ADDTOPATH chooses the option for a silent install.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ADDTOPATH" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecPath}
  ${EndIf}
FunctionEnd

; Only what the installer wrote: the settings in %APPDATA%\${PRODUCT} are the
; user's, and the shared VST3 folder stays for other plug-ins.
Section "Uninstall"
  Call un.RemoveInstallFolderFromPath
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
