/* A stand-in for a project's Game.exe in the window tests on a real display (scripts/test), and,
 * registered in a Wine prefix as the program that opens .rxproj files, for RPG Maker XP's
 * editor. It writes two lines in UTF-8, its command line and its working folder, to the file
 * that the environment variable MARKER_FILE names (a Windows path), then ends. The file appears
 * whole: it is written under another name and renamed.
 *
 *   x86_64-w64-mingw32-gcc-posix -municode -mwindows -O2 -s -o Game.exe marker_game.c
 */
#include <windows.h>

static int WriteUtf8(HANDLE file, const wchar_t* text) {
    static char bytes[4 * 32768]; /* a command line holds at most 32767 characters */
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, NULL, NULL);
    DWORD written = 0;
    /* The size counts the closing NUL, which is not written. */
    return size > 0 && WriteFile(file, bytes, (DWORD)(size - 1), &written, NULL) &&
           written == (DWORD)(size - 1);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR arguments, int show) {
    wchar_t marker[MAX_PATH], part[MAX_PATH + 8], folder[MAX_PATH];
    (void)instance;
    (void)previous;
    (void)arguments;
    (void)show;

    const DWORD length = GetEnvironmentVariableW(L"MARKER_FILE", marker, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 2;
    lstrcpyW(part, marker);
    lstrcatW(part, L".part");
    const DWORD folderLength = GetCurrentDirectoryW(MAX_PATH, folder);
    if (folderLength == 0 || folderLength >= MAX_PATH) return 3;

    HANDLE file =
        CreateFileW(part, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 4;
    const int ok = WriteUtf8(file, GetCommandLineW()) && WriteUtf8(file, L"\n") &&
                   WriteUtf8(file, folder) && WriteUtf8(file, L"\n");
    CloseHandle(file);
    if (!ok) return 5;
    return MoveFileExW(part, marker, MOVEFILE_REPLACE_EXISTING) ? 0 : 6;
}
