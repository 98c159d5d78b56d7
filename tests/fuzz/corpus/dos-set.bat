@cls
@for /f "tokens=2 delims=:." %%c in ('chcp') do @set talvocp=%%c
@chcp 850 >nul
@echo.
@echo Batch file created by Talvo split
@echo Web: https://talvosplit.example.org/
@echo.
@echo Uniting file d¡a 1.txt from blocks
@echo Number of blocks: 2
@echo Size of file: 44 bytes
@echo.
@pause
@copy /b "d¡a 1.dos"+"d¡a 1.001" "d¡a 1.txt"
@attrib -R -H -S +A "d¡a 1.txt"
@if defined talvocp chcp %talvocp% >nul 2>nul
@set talvocp=
