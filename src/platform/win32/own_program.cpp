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

// After the program's end: a hidden command interpreter, not tied to us,
// deletes the file once it is no longer in use.
void delete_aside(void) {
    if (aside_path.empty() || DeleteFileW(aside_path.c_str())) return;
    wchar_t system[MAX_PATH];
    UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    std::wstring cmd = std::wstring(system) + L"\\cmd.exe";
    std::wstring line = L"\"" + cmd + L"\" /d /q /c for /l %i in (1,1,60) do @(del /f /q \"" + aside_path +
                        L"\" >nul 2>&1 & if not exist \"" + aside_path + L"\" exit) & ping -n 2 127.0.0.1 >nul";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (CreateProcessW(cmd.c_str(), line.data(), nullptr, nullptr, FALSE,
                       CREATE_NO_WINDOW | DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    } else {
        // As the system allows: at the next start of Windows (needs the rights).
        MoveFileExW(aside_path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
}

}  // namespace

int dos_own_program_name(char* out, size_t size) {
    std::wstring full = own_path();
    size_t slash = full.find_last_of(L"\\/");
    if (full.empty() || slash == std::wstring::npos) return 1;
    std::wstring dir = full.substr(0, slash + 1);
    std::wstring name = full.substr(slash + 1);
    // The same folder and, under that name there, the same file.
    if (!same_file(L".", dir) || !same_file(full, name)) return 1;
    std::string utf8 = utf8_from_wide(name);
    if (utf8_to_cp437(utf8.c_str(), out, size, 0) != 0 || !out[0]) return 1;
    return 0;
}

bool delete_own_program_at_exit(const std::wstring& path) {
    std::wstring full = own_path();
    if (full.empty() || !aside_path.empty() || !same_file(full, path)) return false;
    std::wstring aside = path + L".deleted";
    DeleteFileW(aside.c_str());
    if (!MoveFileExW(path.c_str(), aside.c_str(), 0)) return false;
    SetFileAttributesW(aside.c_str(), FILE_ATTRIBUTE_HIDDEN);
    aside_path = aside;
    atexit(delete_aside);
    console_write("\n(KORVADEN se borrar\xA0 al terminar. / KORVADEN is deleted when it ends. / "
                  "KORVADEN wird am Ende gel\x94scht.)");
    return true;
}
