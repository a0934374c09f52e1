; The installer a publisher would build instead of setup.exe: NSIS's standard installer with only
; a Directory page. Compared with setup.exe for start-up time.
Unicode true
Target amd64-unicode
Name "Melovar 1.3"
OutFile "nsis_directory.exe"
InstallDir "C:\Melovar"
RequestExecutionLevel admin

Page directory
; Nothing is installed: the Directory page alone is what is compared.
!pragma warning disable 8000 ; no instfiles page

Section
SectionEnd
