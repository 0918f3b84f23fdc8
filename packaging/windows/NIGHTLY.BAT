@echo off
rem NIGHTLY.BAT: ranks the board once (see README.TXT). Start it from the
rem board's nightly event, from Task Scheduler or by hand, in any folder.
rem BOARD is the board's folder, the one that holds RANKLIST.CFG.
setlocal EnableDelayedExpansion
set BOARD=C:\BBS
set WHO=NIGHTLY.BAT
if not exist "%BOARD%\" (
  set STATUS=1
  set LINE=there is no folder %BOARD%
  goto failed
)
cd /d "%BOARD%"
rem The screen goes to LASTRUN.NEW and takes the name LASTRUN.TXT only when it
rem is whole (it ends with the bulletin or a failure report), so a full disk
rem never empties the last one. ranklist's line about a failure goes to
rem RANKLIST.ERR in the TEMP folder, off the board's disk, and stays there.
set WHO=ranklist
set ERRFILE=%TEMP%\RANKLIST.ERR
"%~dp0ranklist.exe" >LASTRUN.NEW 2>"%ERRFILE%"
set STATUS=%ERRORLEVEL%
set WHOLE=
find "Made by RANKLIST" LASTRUN.NEW >nul 2>&1
if not errorlevel 1 set WHOLE=yes
find " in module RANKLIST at address " LASTRUN.NEW >nul 2>&1
if not errorlevel 1 set WHOLE=yes
if defined WHOLE (
  move /y LASTRUN.NEW LASTRUN.TXT >nul
) else (
  del LASTRUN.NEW 2>nul
)
if "%STATUS%"=="0" exit /b 0
set LINE=
if exist "%ERRFILE%" set /p LINE=<"%ERRFILE%"
if not defined LINE set LINE=nothing on standard error: ranklist.exe did not start, or the board's disk is full

:failed
rem A failure is kept with its date where Windows keeps it: the Application
rem event log (source RANKLIST, ID 1; eventcreate needs an administrator, see
rem README.TXT) and the exit status, Task Scheduler's "Last Run Result". The
rem event names the status and where ranklist's line is; the line itself is
rem also added to RANKLIST.LOG in the board's folder (a full disk loses the new
rem line, never the old ones) and written on standard error.
>&2 echo %WHO% failed with status %STATUS%: !LINE!
if exist "%BOARD%\" >>"%BOARD%\RANKLIST.LOG" echo %DATE% %TIME% %WHO% failed with status %STATUS%: !LINE!
set EVENT=%WHO% failed with status %STATUS% in %BOARD%
if "%WHO%"=="ranklist" set EVENT=%EVENT%; its line: %ERRFILE%
call eventcreate /L APPLICATION /T ERROR /SO RANKLIST /ID 1 /D "%EVENT%" >nul 2>&1
exit /b %STATUS%
