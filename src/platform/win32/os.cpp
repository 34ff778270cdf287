// The system calls of os.h on Windows, through the wide-character calls.
#include "platform/os.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <io.h>

#include "platform/win32/wide.h"

std::wstring wide_from_utf8(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), nullptr, 0);
    std::wstring out((size_t)(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), out.data(), n);
    return out;
}

std::string utf8_from_wide(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), nullptr, 0, nullptr, nullptr);
    std::string out((size_t)(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), out.data(), n, nullptr, nullptr);
    return out;
}

std::string utf8_from_wide(const wchar_t* wide) {
    return wide ? utf8_from_wide(std::wstring(wide)) : std::string();
}

void set_errno_from_last_error(void) {
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            errno = ENOENT;
            break;
        case ERROR_ACCESS_DENIED:
            errno = EACCES;
            break;
        case ERROR_WRITE_PROTECT:
            errno = EROFS;
            break;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            errno = EBUSY;
            break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            errno = EEXIST;
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            errno = ENOSPC;
            break;
        case ERROR_DIR_NOT_EMPTY:
            errno = ENOTEMPTY;
            break;
        default:
            errno = EIO;
            break;
    }
}

FILE* os_fopen(const char* path, const char* mode) {
    // "N": not inherited by programs that we start.
    std::string m = mode;
    if (m.find('b') == std::string::npos) m += "b";
    m += "N";
    return _wfopen(wide_from_utf8(path).c_str(), wide_from_utf8(m).c_str());
}

int os_rename(const char* from, const char* to) {
    return MoveFileExW(wide_from_utf8(from).c_str(), wide_from_utf8(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : 1;
}

int os_unlink(const char* path) {
    return DeleteFileW(wide_from_utf8(path).c_str()) ? 0 : 1;
}

const char* os_getenv(const char* name) {
    static std::map<std::string, std::string> values;
    const wchar_t* value = _wgetenv(wide_from_utf8(name).c_str());
    if (!value) return nullptr;
    std::string& kept = values[name];
    kept = utf8_from_wide(value);
    return kept.c_str();
}

std::string os_absolute_path(const std::string& path) {
    std::wstring wide = wide_from_utf8(path);
    DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    full.resize(n);
    return utf8_from_wide(full);
}

void os_localtime(time_t when, struct tm* out) {
    localtime_s(out, &when);
}

void os_wall_clock(time_t* seconds, long* nanoseconds) {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    // 100-nanosecond steps since 1601-01-01; 1970 is 11644473600 s later.
    unsigned long long steps = (unsigned long long)now.dwHighDateTime << 32 | now.dwLowDateTime;
    *seconds = (time_t)(steps / 10000000ULL - 11644473600ULL);
    *nanoseconds = (long)(steps % 10000000ULL * 100);
}
