// The program's own executable on Windows, for "/UNINSTALL": where it lies
// (it is deleted only from the game's directory), and its deletion, which
// Windows refuses while the program runs: the file is renamed aside at once
// and deleted when the program has ended.
#include "platform/platform.h"
#include "platform/win32/wide.h"

#include <cstdlib>
#include <string>

namespace {

std::wstring own_path(void) {
    std::wstring path(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, path.data(), (DWORD)path.size());
    if (n == 0 || n >= path.size()) return std::wstring();
    path.resize(n);
    return path;
}

// Volume and file index of a file or folder: its identity.
bool identity_of(const std::wstring& path, BY_HANDLE_FILE_INFORMATION* info) {
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = GetFileInformationByHandle(h, info) != 0;
    CloseHandle(h);
    return ok;
}

bool same_file(const std::wstring& a, const std::wstring& b) {
    BY_HANDLE_FILE_INFORMATION x, y;
    return identity_of(a, &x) && identity_of(b, &y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

std::wstring aside_path;
// The program's own path before it went aside.
std::wstring own_before_aside;

// After the program's end: a small batch file, run by a hidden command
// interpreter that does not wait for us, deletes the file as soon as it is
// no longer in use (it tries for a minute), and then itself.
void delete_aside(void) {
    if (aside_path.empty() || DeleteFileW(aside_path.c_str())) return;
    wchar_t system[MAX_PATH], temp[MAX_PATH + 1];
    UINT n = GetSystemDirectoryW(system, MAX_PATH);
    DWORD t = GetTempPathW(MAX_PATH + 1, temp);
    bool started = false;
    if (n > 0 && n < MAX_PATH && t > 0 && t <= MAX_PATH) {
        std::wstring batch = std::wstring(temp) + L"korvaden-delete-" + std::to_wstring(GetCurrentProcessId()) + L".cmd";
        // The file's name comes in the environment, where it keeps every
        // character whatever the console's code page.
        std::string text = "@echo off\r\nset tries=0\r\n:again\r\ndel /f /q /a \"%KORVADEN_DELETE%\" >nul 2>&1\r\n"
                           "if not exist \"%KORVADEN_DELETE%\" goto done\r\nset /a tries+=1\r\n"
                           "if %tries% geq 120 goto done\r\nping -n 2 127.0.0.1 >nul\r\ngoto again\r\n"
                           ":done\r\n(goto) 2>nul & del \"%~f0\"\r\n";
        HANDLE h = CreateFileW(batch.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        bool ok = h != INVALID_HANDLE_VALUE && WriteFile(h, text.data(), (DWORD)text.size(), &written, nullptr) &&
                  written == text.size();
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        if (ok) {
            std::wstring cmd = std::wstring(system) + L"\\cmd.exe";
            std::wstring line = L"\"" + cmd + L"\" /d /c \"" + batch + L"\"";
            SetEnvironmentVariableW(L"KORVADEN_DELETE", aside_path.c_str());
            STARTUPINFOW si = {};
            si.cb = sizeof si;
            PROCESS_INFORMATION pi;
            if (CreateProcessW(cmd.c_str(), line.data(), nullptr, nullptr, FALSE,
                               CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr, temp, &si, &pi)) {
                CloseHandle(pi.hThread);
                CloseHandle(pi.hProcess);
                started = true;
            }
        }
    }
    // Otherwise as the system allows: at the next start of Windows (this
    // needs an administrator's rights).
    if (!started) MoveFileExW(aside_path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace

int dos_own_program_name(char* out, size_t size) {
    // Once gone aside, the program is still ours under its old name, in
    // the folder it lay in (where nothing answers to that name any more).
    bool aside = !own_before_aside.empty();
    std::wstring full = aside ? own_before_aside : own_path();
    size_t slash = full.find_last_of(L"\\/");
    if (full.empty() || slash == std::wstring::npos) return 1;
    std::wstring dir = full.substr(0, slash + 1);
    std::wstring name = full.substr(slash + 1);
    // The same folder and, under that name there, the same file.
    if (!same_file(L".", dir) || (!aside && !same_file(full, name))) return 1;
    std::string utf8 = utf8_from_wide(name);
    if (utf8_to_cp437(utf8.c_str(), out, size, 0) != 0 || !out[0]) return 1;
    return 0;
}

bool delete_own_program_at_exit(const std::wstring& path) {
    std::wstring full = own_path();
    if (full.empty() || !aside_path.empty() || !same_file(full, path)) return false;
    wchar_t full_aside[32768];
    DWORD n = GetFullPathNameW((path + L".deleted").c_str(), 32768, full_aside, nullptr);
    if (n == 0 || n >= 32768) return false;
    std::wstring aside = full_aside;
    DeleteFileW(aside.c_str());
    if (!MoveFileExW(path.c_str(), aside.c_str(), 0)) return false;
    SetFileAttributesW(aside.c_str(), FILE_ATTRIBUTE_HIDDEN);
    aside_path = aside;
    wchar_t full_own[32768];
    n = GetFullPathNameW(path.c_str(), 32768, full_own, nullptr);
    own_before_aside = n > 0 && n < 32768 ? std::wstring(full_own) : full;
    atexit(delete_aside);
    console_write("\n(KORVADEN se borrar\xA0 al terminar. / KORVADEN is deleted when it ends. / "
                  "KORVADEN wird am Ende gel\x94scht.)");
    return true;
}
