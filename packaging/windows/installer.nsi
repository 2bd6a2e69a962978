; The Windows installer: both programs with Qt, the Start-menu entries of the two windows with
; their icons, and an uninstaller. makensis -DDEPLOY=<folder of scripts/windows-deploy>
; -DVERSION=<version> -DOUT=<setup.exe> installer.nsi
; A 64-bit installer (Debian's NSIS has the amd64 stubs), for 64-bit programs, and so that
; wine64 alone runs it in the tests.
Target amd64-unicode
!include "x64.nsh"

Name "rebarcut ${VERSION}"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES64\rebarcut"
InstallDirRegKey HKLM "Software\rebarcut" "InstallDir"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\rebarcut"
!define SEARCH_ENTRY "鋼筋裁切組合計算"
!define PLAN_ENTRY "鋼筋下料計畫"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_OK|MB_ICONSTOP "rebarcut needs 64-bit Windows. 本程式需要 64 位元的 Windows。"
        Abort
    ${EndIf}
    SetRegView 64
FunctionEnd

Section "rebarcut"
    SetOutPath "$INSTDIR"
    File /r "${DEPLOY}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ; For every user: the programs are in Program Files.
    SetShellVarContext all
    CreateDirectory "$SMPROGRAMS\rebarcut"
    CreateShortcut "$SMPROGRAMS\rebarcut\${SEARCH_ENTRY}.lnk" "$INSTDIR\rebarcut-gui.exe" "" \
        "$INSTDIR\rebarcut-gui.ico"
    CreateShortcut "$SMPROGRAMS\rebarcut\${PLAN_ENTRY}.lnk" "$INSTDIR\rebarcut-gui.exe" "--plan" \
        "$INSTDIR\rebarcut-plan.ico"
    WriteRegStr HKLM "Software\rebarcut" "InstallDir" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "rebarcut ${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\rebarcut-gui.ico"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

; Only what the installer put there goes; the user's data folder is never touched.
Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\rebarcut\${SEARCH_ENTRY}.lnk"
    Delete "$SMPROGRAMS\rebarcut\${PLAN_ENTRY}.lnk"
    RMDir "$SMPROGRAMS\rebarcut"
    Delete "$INSTDIR\rebarcut.exe"
    Delete "$INSTDIR\rebarcut-gui.exe"
    Delete "$INSTDIR\*.dll"
    Delete "$INSTDIR\*.ico"
    Delete "$INSTDIR\qt.conf"
    RMDir /r "$INSTDIR\plugins"
    RMDir /r "$INSTDIR\translations"
    RMDir /r "$INSTDIR\fonts"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "Software\rebarcut"
SectionEnd
