/* Stand-in for a Windows updater program: records the argument line it was
   given, whether the files and the port named on it can be opened, and the
   job file found beside it; prints a line on each output stream and ends
   with the status in RU_STANDIN_EXIT. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

static FILE *out;

static void put(const char *key, const wchar_t *value)
{
    char text[8192];
    WideCharToMultiByte(CP_UTF8, 0, value, -1, text, sizeof text, NULL, NULL);
    fprintf(out, "%s=%s\n", key, text);
}

int wmain(int argc, wchar_t **argv)
{
    wchar_t self[MAX_PATH], name[MAX_PATH + 32], cwd[MAX_PATH];
    GetModuleFileNameW(NULL, self, MAX_PATH);
    swprintf(name, MAX_PATH + 32, L"%ls.args", self);
    out = _wfopen(name, L"wb");
    if (!out)
        return 90;
    put("line", GetCommandLineW());
    GetCurrentDirectoryW(MAX_PATH, cwd);
    put("cwd", cwd);
    for (int i = 1; i < argc; ++i) {
        put("arg", argv[i]);
        if (wcsncmp(argv[i], L"\\\\.\\COM", 7) == 0) {
            HANDLE h = CreateFileW(argv[i], GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
            DWORD n = 0;
            if (h != INVALID_HANDLE_VALUE && WriteFile(h, "RU40517", 7, &n, NULL) && n == 7)
                put("port-written", argv[i]);
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
        } else if (GetFileAttributesW(argv[i]) != INVALID_FILE_ATTRIBUTES) {
            put("found", argv[i]);
        }
    }
    fclose(out);
    wcscpy(name, self);
    wcscpy(wcsrchr(name, L'\\') + 1, L"Devizizi_Dizeze.xml");
    wchar_t copy[MAX_PATH + 32];
    swprintf(copy, MAX_PATH + 32, L"%ls.job", self);
    CopyFileW(name, copy, FALSE);
    printf("stand-in ran with %d arguments\n", argc - 1);
    fflush(stdout);
    fprintf(stderr, "stand-in says goodbye\n");
    const char *status = getenv("RU_STANDIN_EXIT");
    return status ? atoi(status) : 0;
}
