@echo off
rem NIGHTLY.BAT: ranks the board once (see README.TXT). Start it from the
rem board's nightly event, from Task Scheduler or by hand, in any folder.
rem BOARD is the board's folder, the one that holds RANKLIST.CFG.
setlocal
set BOARD=C:\BBS
if not exist "%BOARD%\" (
  echo NIGHTLY.BAT: there is no folder %BOARD% 1>&2
  exit /b 1
)
cd /d "%BOARD%"
rem The screen goes to LASTRUN.TXT (the last run's only); ranklist's line
rem about a failure, then a dated line, are added to RANKLIST.LOG.
"%~dp0ranklist.exe" >LASTRUN.TXT 2>>RANKLIST.LOG
set STATUS=%ERRORLEVEL%
if not "%STATUS%"=="0" >>RANKLIST.LOG echo %DATE% %TIME% ranklist failed with status %STATUS%, screen in LASTRUN.TXT
exit /b %STATUS%
