// The file primitives of host_files.h on Windows, and the few calls of
// files.h that are this system's own (locks, places). Names are matched
// without regard to case by the file system itself; every path crosses to
// the system as UTF-16 through the wide-character calls. Every handle is
// binary and not inherited by programs that we start. Files that the game
// may hold open are opened with read, write and delete sharing where we only
// read them. No reparse point (a symbolic link, a junction) is followed:
// each file is opened with FILE_FLAG_OPEN_REPARSE_POINT and its attributes
// checked, and each folder of a path in the game directory is looked at
// before it is entered.
#include "platform/file_seams.h"
#include "platform/host_files.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "platform/win32/wide.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <sddl.h>

struct DosPlace {
    std::string host;  // UTF-8, backslashes; "." the current directory
};

namespace {

const DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The UTF-8 host path of a code page 437 DOS path: backslashes, relative
// paths left relative. A drive letter ("C:\..."), a UNC prefix
// ("\\server\share\...") and a path from the root of the current drive stay
// what they are.
std::string resolve(const char* path) {
    char utf8[8192];
    cp437_to_utf8(path, utf8, sizeof utf8);
    std::string host;
    for (const char* p = utf8; *p; p++) host += *p == '/' ? '\\' : *p;
    return host.empty() ? std::string(".") : host;
}

std::wstring wide_path(const char* path) {
    return wide_from_utf8(resolve(path));
}

std::string joined(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir == ".") return name;
    char last = dir.back();
    return last == '\\' || last == '/' || last == ':' ? dir + name : dir + "\\" + name;
}

std::wstring wide_in(const DosPlace* place, const std::string& name) {
    return wide_from_utf8(name == "." ? place->host : joined(place->host, name));
}

// The name that the directory lists for `wanted` (UTF-8), matched without
// regard to case (the listing, not the name asked for, which a lookup of
// one name may echo); false when there is none.
bool listed_name(const std::string& dir, const std::string& wanted_utf8, std::wstring* name) {
    std::wstring wanted = wide_from_utf8(wanted_utf8);
    if (wanted.empty() || wanted.find_first_of(L"*?") != std::wstring::npos) return false;
    WIN32_FIND_DATAW e;
    HANDLE h = FindFirstFileW(wide_from_utf8(joined(dir, "*")).c_str(), &e);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool found = false;
    do {
        if (CompareStringOrdinal(e.cFileName, -1, wanted.c_str(), -1, TRUE) == CSTR_EQUAL) {
            *name = e.cFileName;
            found = true;
        }
    } while (!found && FindNextFileW(h, &e));
    FindClose(h);
    return found;
}

std::string stored(const std::string& dir, const std::string& name) {
    std::wstring listed;
    return listed_name(dir, name, &listed) ? utf8_from_wide(listed) : name;
}

DWORD attributes_of(const std::wstring& path) {
    return GetFileAttributesW(path.c_str());
}

bool is_dir(DWORD a) {
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_korbak(const std::string& comp) {
    return CompareStringOrdinal(wide_from_utf8(comp).c_str(), -1, L"KORBAK", -1, TRUE) == CSTR_EQUAL;
}

HostKind kind_of(DWORD a) {
    if (a == INVALID_FILE_ATTRIBUTES) return HOST_MISSING;
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) return HOST_LINK;
    if (a & FILE_ATTRIBUTE_DIRECTORY) return HOST_DIR;
    return HOST_FILE;
}

void fill_info(const BY_HANDLE_FILE_INFORMATION& i, HostInfo* info) {
    info->kind = kind_of(i.dwFileAttributes);
    info->size = ((uint64_t)i.nFileSizeHigh << 32) | i.nFileSizeLow;
    info->mode = info->kind == HOST_DIR ? 0755 : (i.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
    info->uid = info->gid = 0;
    info->links = i.nNumberOfLinks;
    info->device = i.dwVolumeSerialNumber;
}

// failing value with errno from the system's last error.
template <typename T>
T last_error(T result) {
    set_errno_from_last_error();
    return result;
}

}  // namespace

// --- the primitives -------------------------------------------------------

int host_open_parent(const char* path, DosPlace** place, std::string* name, bool whole) {
    *place = nullptr;
    std::string host = resolve(path);
    while (host.size() > 1 && host.back() == '\\' && host[host.size() - 2] != ':') host.pop_back();
    bool rooted = host[0] == '\\' || (host.size() > 1 && host[1] == ':');
    std::string dir = ".";
    std::string last = host;
    size_t slash = host.find_last_of('\\');
    if (whole || host == ".") {
        dir = host;
        last = ".";
    } else if (slash != std::string::npos) {
        dir = slash == 0 || (slash == 2 && host[1] == ':') ? host.substr(0, slash + 1) : host.substr(0, slash);
        last = host.substr(slash + 1);
    }
    // Each folder of a path in the game directory, before it is entered:
    // no reparse point but KORBAK at its start.
    if (!rooted && dir != ".") {
        size_t start = 0;
        for (int i = 0;; i++) {
            size_t end = dir.find('\\', start);
            std::string comp = dir.substr(start, end == std::string::npos ? std::string::npos : end - start);
            std::string prefix = dir.substr(0, end);
            if (!comp.empty() && comp != "." && comp != "..") {
                DWORD a = attributes_of(wide_from_utf8(prefix));
                if (a == INVALID_FILE_ATTRIBUTES) return last_error(-1);
                if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
                    errno = ENOTDIR;
                    return -1;
                }
                if ((a & FILE_ATTRIBUTE_REPARSE_POINT) && !(i == 0 && is_korbak(comp))) {
                    errno = ELOOP;
                    return -1;
                }
            }
            if (end == std::string::npos) break;
            start = end + 1;
        }
    } else if (!is_dir(attributes_of(wide_from_utf8(dir)))) {
        errno = ENOENT;
        return -1;
    }
    *name = last == "." || last == ".." ? last : stored(dir, last);
    *place = new DosPlace{dir};
    return 0;
}

void host_close_place(DosPlace* place) {
    delete place;
}

std::string host_path_in(const DosPlace* place, const std::string& name) {
    return name == "." ? place->host : joined(place->host, name);
}

int host_info_at(DosPlace* place, const std::string& name, HostInfo* info) {
    memset(info, 0, sizeof *info);
    std::wstring path = wide_in(place, name);
    HANDLE h = CreateFileW(path.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD why = GetLastError();
        if (why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND) {
            info->kind = HOST_MISSING;
            return 0;
        }
        DWORD a = attributes_of(path);
        if (a == INVALID_FILE_ATTRIBUTES) return last_error(-1);
        info->kind = kind_of(a);
        info->mode = (a & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
        info->links = 1;
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION i;
    bool ok = GetFileInformationByHandle(h, &i) != 0;
    CloseHandle(h);
    if (!ok) return last_error(-1);
    fill_info(i, info);
    return 0;
}

HostHandle host_open_at(DosPlace* place, const std::string& name, HostOpen how, unsigned) {
    if (name == "." || name == "..") {
        errno = EISDIR;
        return HOST_NONE;
    }
    std::wstring path = wide_in(place, name);
    DWORD a = attributes_of(path);
    if (a != INVALID_FILE_ATTRIBUTES && (a & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        errno = (a & FILE_ATTRIBUTE_REPARSE_POINT) ? ELOOP : EISDIR;
        return HOST_NONE;
    }
    DWORD access = GENERIC_READ;
    DWORD share = FILE_SHARE_READ;
    DWORD creation = OPEN_EXISTING;
    switch (how) {
        case HOST_OPEN_READ: share = SHARE_ALL; break;
        case HOST_OPEN_UPDATE: access |= GENERIC_WRITE; break;
        case HOST_OPEN_CREATE_NEW: access |= GENERIC_WRITE; share = 0; creation = CREATE_NEW; break;
        case HOST_OPEN_TRUNCATE: access |= GENERIC_WRITE; creation = CREATE_ALWAYS; break;
    }
    HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, creation,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return last_error(HOST_NONE);
    BY_HANDLE_FILE_INFORMATION i;
    int refused = 0;
    if (GetFileType(h) != FILE_TYPE_DISK) refused = ENXIO;
    else if (!GetFileInformationByHandle(h, &i)) refused = EIO;
    else if (i.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) refused = ELOOP;
    else if (i.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) refused = EISDIR;
    if (refused) {
        CloseHandle(h);
        errno = refused;
        return HOST_NONE;
    }
    return (HostHandle)h;
}

int host_handle_info(HostHandle h, HostInfo* info) {
    BY_HANDLE_FILE_INFORMATION i;
    if (!GetFileInformationByHandle((HANDLE)h, &i)) return last_error(-1);
    fill_info(i, info);
    return 0;
}

long host_read_at(HostHandle h, void* buffer, size_t count, uint64_t at) {
    OVERLAPPED where = {};
    where.Offset = (DWORD)at;
    where.OffsetHigh = (DWORD)(at >> 32);
    DWORD n = 0;
    if (count > (1u << 30)) count = 1u << 30;
    if (!ReadFile((HANDLE)h, buffer, (DWORD)count, &n, &where)) {
        if (GetLastError() == ERROR_HANDLE_EOF) return 0;
        return last_error(-1L);
    }
    return (long)n;
}

long host_write_at(HostHandle h, const void* bytes, size_t count, uint64_t at) {
    OVERLAPPED where = {};
    where.Offset = (DWORD)at;
    where.OffsetHigh = (DWORD)(at >> 32);
    DWORD n = 0;
    if (count > (1u << 30)) count = 1u << 30;
    if (!WriteFile((HANDLE)h, bytes, (DWORD)count, &n, &where)) return last_error(-1L);
    return (long)n;
}

int host_sync(HostHandle h) {
    return FlushFileBuffers((HANDLE)h) ? 0 : last_error(-1);
}

int host_truncate(HostHandle h, uint64_t length) {
    FILE_END_OF_FILE_INFO end;
    end.EndOfFile.QuadPart = (LONGLONG)length;
    return SetFileInformationByHandle((HANDLE)h, FileEndOfFileInfo, &end, sizeof end) ? 0 : last_error(-1);
}

int host_close(HostHandle h) {
    return CloseHandle((HANDLE)h) ? 0 : last_error(-1);
}

int host_give_owner(HostHandle, unsigned, unsigned) {
    return 0;
}

void host_give_mode(HostHandle, unsigned) {}

void host_adopt(DosPlace*, HostHandle, const std::string&) {}

unsigned host_new_file_mode(void) {
    return 0644;
}

int host_may_write_at(DosPlace* place, const std::string& name) {
    // A sharing violation here (the game has it open) is no answer yet: the
    // step that puts the new contents in place tells it.
    HANDLE probe = CreateFileW(wide_in(place, name).c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_ACCESS_DENIED) return last_error(0);
        return 1;
    }
    CloseHandle(probe);
    return 1;
}

int host_rename_at(DosPlace* from_place, const std::string& from, DosPlace* to_place, const std::string& to,
                   HostRename how) {
    // Without MOVEFILE_REPLACE_EXISTING nothing that exists is replaced, on
    // every file system: there is nothing to look at first.
    DWORD flags = MOVEFILE_WRITE_THROUGH | (how == HOST_RENAME_REPLACE ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(wide_in(from_place, from).c_str(), wide_in(to_place, to).c_str(), flags)) return last_error(-1);
    return 0;
}

int host_exchange_at(DosPlace* place, const std::string& a, const std::string& b) {
    // ReplaceFileW puts `a` in `b`'s place and keeps the file it replaces
    // under a backup name, which then takes `a`'s name.
    std::wstring wa = wide_in(place, a);
    std::wstring wb = wide_in(place, b);
    std::wstring backup = wa + L"~";
    DeleteFileW(backup.c_str());
    if (!ReplaceFileW(wb.c_str(), wa.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        DWORD why = GetLastError();
        if (why == ERROR_CALL_NOT_IMPLEMENTED || why == ERROR_NOT_SUPPORTED || why == ERROR_INVALID_FUNCTION) {
            errno = EINVAL;
            return -1;
        }
        if (why == ERROR_UNABLE_TO_REMOVE_REPLACED || why == ERROR_SHARING_VIOLATION) {
            errno = EBUSY;
            return -1;
        }
        return last_error(-1);
    }
    // Should the backup not take the name, the new file is in place all the
    // same: the old one stays under the backup name.
    MoveFileExW(backup.c_str(), wa.c_str(), MOVEFILE_WRITE_THROUGH);
    return 0;
}

int host_remove_at(DosPlace* place, const std::string& name) {
    std::wstring path = wide_in(place, name);
    if (DeleteFileW(path.c_str())) return 0;
    DWORD why = GetLastError();
    // The running program cannot be deleted while it runs: it goes aside
    // now and is deleted when the program ends.
    if ((why == ERROR_ACCESS_DENIED || why == ERROR_SHARING_VIOLATION) && delete_own_program_at_exit(path)) return 0;
    SetLastError(why);
    return last_error(-1);
}

int host_remove_dir_at(DosPlace* place, const std::string& name) {
    return RemoveDirectoryW(wide_in(place, name).c_str()) ? 0 : last_error(-1);
}

int host_make_dir_at(DosPlace* place, const std::string& name, unsigned) {
    return CreateDirectoryW(wide_in(place, name).c_str(), nullptr) ? 0 : last_error(-1);
}

int host_sync_place(DosPlace*) {
    // Windows puts a rename on the disk with the rename itself
    // (MOVEFILE_WRITE_THROUGH) and has no sync of a folder.
    return 1;
}

int host_list(DosPlace* place, void (*each)(const char* name, HostKind kind, void* context), void* context) {
    WIN32_FIND_DATAW e;
    HANDLE h = FindFirstFileW(wide_from_utf8(joined(place->host, "*")).c_str(), &e);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : last_error(-1);
    do {
        if (wcscmp(e.cFileName, L".") == 0 || wcscmp(e.cFileName, L"..") == 0) continue;
        each(utf8_from_wide(e.cFileName).c_str(), kind_of(e.dwFileAttributes), context);
    } while (FindNextFileW(h, &e));
    FindClose(h);
    return 0;
}

int host_owned_by_user(const HostInfo*) {
    return 1;
}

int host_running_as_root(void) {
    return 0;
}

std::string host_stored_name(DosPlace* place, const char* name) {
    char utf8[1024];
    cp437_to_utf8(name, utf8, sizeof utf8);
    return stored(place->host, utf8);
}

int host_open_temp_place(DosPlace** place) {
    *place = nullptr;
    wchar_t dir[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, dir);
    if (n == 0 || n > MAX_PATH) return last_error(-1);
    *place = new DosPlace{utf8_from_wide(dir)};
    return 0;
}

FILE* host_stream(HostHandle h, const char* mode) {
    int flags = strchr(mode, 'w') || strchr(mode, '+') ? 0 : _O_RDONLY;
    int fd = _open_osfhandle(h, flags | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        CloseHandle((HANDLE)h);
        return nullptr;
    }
    FILE* f = _fdopen(fd, mode);
    if (!f) _close(fd);
    return f;
}

HostHandle host_handle_of(FILE* f) {
    return (HostHandle)_get_osfhandle(_fileno(f));
}

// --- this system's own calls ---------------------------------------------

int dos_renames_folders(void) {
    return folder_renames_off() ? 0 : 1;
}

int dos_chdir(const char* path) {
    return SetCurrentDirectoryW(wide_path(path).c_str()) ? 0 : 1;
}

void dos_host_path(const char* path, char* out, size_t size) {
    snprintf(out, size, "%s", resolve(path).c_str());
}

namespace {

// Whether a folder takes a new file: Windows tells it only by trying, with a
// hidden file of ours that goes again when it is closed. 1 it does.
int folder_takes_a_file(const std::string& dir) {
    std::string probe = joined(dir, "~KORPROBE." + std::to_string(GetCurrentProcessId() % 1000));
    HANDLE h = CreateFileW(wide_from_utf8(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS ? 1 : 0;
    CloseHandle(h);
    return 1;
}

}  // namespace

int dos_file_could_be_created(const char* path) {
    if (should_fail(DOS_FAIL_CREATE)) return 0;
    DosPlace* place;
    std::string name;
    if (host_open_parent(path, &place, &name) != 0) return 0;
    std::string dir = place->host;
    bool taken_by_dir = is_dir(attributes_of(wide_in(place, name)));
    host_close_place(place);
    if (taken_by_dir) return 0;
    return folder_takes_a_file(dir);
}

// --- locks, places ---------------------------------------------------------

// A directory cannot be locked as a file can on Windows: its lock is a named
// mutex in the Global\ namespace, which every logon session shares, named
// by the directory's identity (its volume and file index), which every copy
// of the program asks for alike, and open to every user (a mutex of
// another user's that we may not open counts as held: it lives only while
// its holder has it). A file is locked with LockFileEx. Within this process
// a second lock of the same directory is another holder too.
struct DosLock {
    HANDLE handle;        // the file, or the mutex
    bool is_mutex;
    std::string identity;
};

namespace {

std::vector<std::string> held_directories;

template <typename T>
T failing_last(T result) {
    set_errno_from_last_error();
    return failing(result);
}

bool directory_identity(const std::wstring& path, std::string* identity) {
    HANDLE h = CreateFileW(path.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok) return false;
    char text[64];
    snprintf(text, sizeof text, "%08lx-%08lx%08lx", (unsigned long)info.dwVolumeSerialNumber,
             (unsigned long)info.nFileIndexHigh, (unsigned long)info.nFileIndexLow);
    *identity = text;
    return true;
}

int lock_directory(const std::wstring& path, int wait_ms, DosLock** lock) {
    std::string identity;
    if (!directory_identity(path, &identity)) return failing_last(2);
    std::wstring name = L"Global\\korvaden-lock-" + wide_from_utf8(identity);
    SECURITY_ATTRIBUTES everyone = {sizeof everyone, nullptr, FALSE};
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;GA;;;WD)", SDDL_REVISION_1, &descriptor,
                                                             nullptr))
        everyone.lpSecurityDescriptor = descriptor;
    HANDLE mutex = nullptr;
    for (int waited = 0; !mutex; waited += 20) {
        mutex = CreateMutexW(&everyone, FALSE, name.c_str());
        if (mutex) break;
        DWORD why = GetLastError();
        if (why != ERROR_ACCESS_DENIED || waited >= wait_ms) {
            if (descriptor) LocalFree(descriptor);
            if (why == ERROR_ACCESS_DENIED) return 1;
            SetLastError(why);
            return failing_last(2);
        }
        Sleep(20);
    }
    if (descriptor) LocalFree(descriptor);
    for (int waited = 0;; waited += 20) {
        bool ours = false;
        for (const std::string& held : held_directories) ours = ours || held == identity;
        if (!ours) {
            DWORD got = WaitForSingleObject(mutex, 0);
            if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) break;
            if (got == WAIT_FAILED) {
                CloseHandle(mutex);
                return failing_last(2);
            }
        }
        if (waited >= wait_ms) {
            CloseHandle(mutex);
            return 1;
        }
        Sleep(20);
    }
    held_directories.push_back(identity);
    *lock = new DosLock{mutex, true, identity};
    return 0;
}

int lock_file(const std::wstring& path, int wait_ms, DosLock** lock) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) h = CreateFileW(path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failing_last(2);
    for (int waited = 0;; waited += 20) {
        OVERLAPPED whole = {};
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) break;
        DWORD why = GetLastError();
        if (why != ERROR_LOCK_VIOLATION || waited >= wait_ms) {
            CloseHandle(h);
            if (why == ERROR_LOCK_VIOLATION) return 1;  // no cause: another holder is no failure
            SetLastError(why);
            return failing_last(2);
        }
        Sleep(20);
    }
    *lock = new DosLock{h, false, std::string()};
    return 0;
}

}  // namespace

int dos_lock(const char* path, int wait_ms, DosLock** lock) {
    *lock = nullptr;
    if (should_fail(DOS_FAIL_LOCK)) return failing(2);
    std::wstring host = wide_path(path);
    return is_dir(attributes_of(host)) ? lock_directory(host, wait_ms, lock) : lock_file(host, wait_ms, lock);
}

void dos_unlock(DosLock* lock) {
    if (!lock) return;
    if (lock->is_mutex) {
        ReleaseMutex(lock->handle);
        for (size_t i = 0; i < held_directories.size(); i++) {
            if (held_directories[i] == lock->identity) {
                held_directories.erase(held_directories.begin() + (long)i);
                break;
            }
        }
    } else {
        OVERLAPPED whole = {};
        UnlockFileEx(lock->handle, 0, MAXDWORD, MAXDWORD, &whole);
    }
    CloseHandle(lock->handle);
    delete lock;
}

int dos_dir_writable(const char* path) {
    std::string host = resolve(path);
    if (!is_dir(attributes_of(wide_from_utf8(host)))) return 0;
    return folder_takes_a_file(host);
}

// The current directory with slashes and its drive as the first component
// ("/C/GAMES/UFO", "/SERVER/SHARE/UFO" for a UNC path): one name for the
// player's own place of each game directory.
int dos_current_dir(char* out, size_t size) {
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return failing_last(1);
    std::wstring here(n, L'\0');
    n = GetCurrentDirectoryW(n, here.data());
    if (n == 0) return failing_last(1);
    here.resize(n);
    std::string utf8 = utf8_from_wide(here);
    std::string path;
    size_t start = 0;
    if (utf8.size() >= 2 && utf8[1] == ':') {
        path = "/" + utf8.substr(0, 1);
        start = 2;
    } else if (utf8.rfind("\\\\", 0) == 0) {
        start = 1;
    }
    for (size_t i = start; i < utf8.size(); i++) path += utf8[i] == '\\' ? '/' : utf8[i];
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return utf8_to_cp437(path.c_str(), out, size, 0) == 0 ? 0 : 1;
}

int dos_state_place(char* out, size_t size) {
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (!local || !local[0]) return 1;
    std::string place = utf8_from_wide(local) + "\\korvaden";
    return utf8_to_cp437(place.c_str(), out, size, 0) == 0 && strlen(out) + 1 < size ? 0 : 1;
}

