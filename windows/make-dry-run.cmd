@echo off
rem Makes the folder dry-run beside this script, holding copies of the
rem programs, of stepcfg2.txt and of the simulated board's @BOARD_DLL@.
rem Windows loads a program's DLL from the program's own folder before any
rem other, so the programs in dry-run always use the simulated board,
rem wherever the board maker's @BOARD_DLL@ is installed. Nothing outside
rem dry-run is changed, and a @BOARD_DLL@ in dry-run that is not this
rem package's simulated board is never replaced.
setlocal
set "programs=%~dp0"
set "dry_run=%~dp0dry-run"
set "simulated=%~dp0simulated-board\@BOARD_DLL@"

if not exist "%simulated%" (
  echo make-dry-run: %simulated% is missing: copy the package's folder simulated-board next to the programs. 1>&2
  exit /b 1
)
for %%p in (@PROGRAM_FILES@) do (
  if not exist "%programs%%%p" (
    echo make-dry-run: %programs%%%p is missing: copy all the package's programs into one folder. 1>&2
    exit /b 1
  )
)
if not exist "%dry_run%\" mkdir "%dry_run%"
if not exist "%dry_run%\" (
  echo make-dry-run: cannot make the folder %dry_run% 1>&2
  exit /b 1
)

rem Only the simulated board may be replaced: same size, same bytes.
set "foreign="
if exist "%dry_run%\@BOARD_DLL@" (
  for %%f in ("%simulated%") do set "simulated_size=%%~zf"
  for %%f in ("%dry_run%\@BOARD_DLL@") do set "found_size=%%~zf"
  call :same_file "%simulated%" "%dry_run%\@BOARD_DLL@"
  if errorlevel 1 set "foreign=yes"
)
if defined foreign (
  echo make-dry-run: %dry_run%\@BOARD_DLL@ is not this package's simulated board. 1>&2
  echo If it is the board maker's library, move it back where it came from; 1>&2
  echo if it is the simulated board of an earlier package, delete it. 1>&2
  echo Then run make-dry-run again. 1>&2
  exit /b 1
)

for %%p in (@PROGRAM_FILES@) do (
  copy /y "%programs%%%p" "%dry_run%\" >nul
  if errorlevel 1 (
    echo make-dry-run: cannot copy %%p into %dry_run% 1>&2
    exit /b 1
  )
)
copy /y "%simulated%" "%dry_run%\" >nul
if errorlevel 1 (
  echo make-dry-run: cannot copy @BOARD_DLL@ into %dry_run% 1>&2
  exit /b 1
)
rem The dry run uses the table's calibration, as the real run does.
if exist "%programs%stepcfg2.txt" (
  copy /y "%programs%stepcfg2.txt" "%dry_run%\" >nul
  if errorlevel 1 (
    echo make-dry-run: cannot copy stepcfg2.txt into %dry_run% 1>&2
    exit /b 1
  )
)

echo Dry-run folder ready: %dry_run%
echo The programs there use the simulated board; each says so when it starts:
echo   @BOARD_NAME@: simulated board: not the board maker's @BOARD_DLL@, no table moves; ...
exit /b 0

:same_file
if not "%simulated_size%"=="%found_size%" exit /b 1
fc /b %1 %2 >nul 2>nul
exit /b
