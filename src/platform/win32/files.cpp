// Files with DOS-style relative paths on Windows. Names are matched without
// regard to case by the file system itself; every path crosses to the system
// as UTF-16 through the wide-character calls. Every handle is binary and not
// inherited by programs that we start. Files that the game may hold open are
// opened with read, write and delete sharing where we only read them.
#include "platform/file_seams.h"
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

std::string directory_of(const std::string& host) {
    size_t slash = host.find_last_of("\\/");
    if (slash == std::string::npos) return ".";
    if (slash == 0 || (slash == 2 && host[1] == ':')) return host.substr(0, slash + 1);
    return host.substr(0, slash);
}

std::string joined(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir == ".") return name;
    char last = dir.back();
    return last == '\\' || last == '/' || last == ':' ? dir + name : dir + "\\" + name;
}

// The name that the directory lists for the last component of `host`,
// matched without regard to case (the listing, not the name asked for,
// which a lookup of one name may echo); false when there is none.
bool listed_name(const std::string& host, std::wstring* name) {
    size_t slash = host.find_last_of("\\/");
    std::string dir = slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
    std::wstring wanted = wide_from_utf8(slash == std::string::npos ? host : host.substr(slash + 1));
    if (wanted.empty() || wanted.find_first_of(L"*?") != std::wstring::npos) return false;
    WIN32_FIND_DATAW e;
    HANDLE h = FindFirstFileW(wide_from_utf8(dir + "*").c_str(), &e);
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

// The path with its last component as the directory stores it, when the
// file exists: a game stored in lower case keeps its names when a file of
// it is replaced.
std::string stored_name(const std::string& host) {
    std::wstring name;
    if (!listed_name(host, &name)) return host;
    size_t slash = host.find_last_of("\\/");
    std::string dir = slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
    return dir + utf8_from_wide(name);
}

DWORD attributes_of(const std::wstring& path) {
    return GetFileAttributesW(path.c_str());
}

bool is_file(DWORD a) {
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_dir(DWORD a) {
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Opens for reading, sharing everything with the game.
HANDLE open_for_reading(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A C stream over a handle of ours; the handle is closed with it.
FILE* stream_of(HANDLE h, int flags, const char* mode) {
    int fd = _open_osfhandle((intptr_t)h, flags | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    FILE* f = _fdopen(fd, mode);
    if (!f) _close(fd);
    return f;
}

HANDLE handle_of(FILE* f) {
    return (HANDLE)_get_osfhandle(_fileno(f));
}

// Where Linux syncs the directory after a rename, a made or removed file:
// Windows puts the rename on the disk with the rename itself
// (MOVEFILE_WRITE_THROUGH) and has no sync of a folder. The step stays, so
// that the test seams count the same steps on both systems.
int sync_parent_directory(const std::string&) {
    if (should_fail(DOS_FAIL_DIR_SYNC)) return failing(1);
    return 0;
}

// failing() with the cause taken from the system's last error.
template <typename T>
T failing_last(T result) {
    set_errno_from_last_error();
    return failing(result);
}

}  // namespace

DosFile* dos_open(const char* path, const char* mode) {
    bool writing = mode[0] == 'w';
    bool update = strchr(mode, '+') != nullptr;
    if (should_fail(writing ? DOS_FAIL_CREATE : DOS_FAIL_OPEN_READ)) return failing(nullptr);
    std::wstring host = wide_path(path);
    if (!writing && is_dir(attributes_of(host))) {
        errno = EISDIR;
        return failing(nullptr);
    }
    DWORD access = GENERIC_READ | (writing || update ? GENERIC_WRITE : 0);
    // While we write, others may read; while we only read, they may do anything.
    DWORD share = writing || update ? FILE_SHARE_READ : SHARE_ALL;
    HANDLE h = CreateFileW(host.c_str(), access, share, nullptr, writing ? CREATE_ALWAYS : OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failing_last(nullptr);
    FILE* f = stream_of(h, writing || update ? 0 : _O_RDONLY, writing ? "wb" : update ? "r+b" : "rb");
    if (!f) return failing(nullptr);
    return new DosFile{f, 0, resolve(path)};
}

long dos_length(DosFile* file) {
    if (!file) return -1;
    fflush(file->f);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_of(file->f), &size)) return -1;
    return (long)size.QuadPart;
}

int dos_sync(DosFile* file) {
    if (!file) return 1;
    if (fflush(file->f) != 0) file->failed = failing(1);
    if (should_fail(DOS_FAIL_SYNC)) file->failed = failing(1);
    else if (!FlushFileBuffers(handle_of(file->f))) file->failed = failing_last(1);
    else note_event(DOS_EVENT_FILE_SYNC, file->host);
    return file->failed ? 1 : 0;
}

int dos_rename(const char* from, const char* to) {
    if (should_fail(DOS_FAIL_RENAME)) return failing(1);
    std::string a = resolve(from);
    std::string b = stored_name(resolve(to));
    if (!MoveFileExW(wide_from_utf8(a).c_str(), wide_from_utf8(b).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return failing_last(1);
    }
    note_event(DOS_EVENT_RENAME, a, b);
    sync_parent_directory(b);
    return 0;
}

int dos_sync_dir_of(const char* path) {
    return sync_parent_directory(resolve(path));
}

int dos_peek_file(const char* path, size_t max_length, uint8_t** bytes, size_t* length) {
    *bytes = nullptr;
    *length = 0;
    std::wstring host = wide_path(path);
    DWORD a = attributes_of(host);
    if (a == INVALID_FILE_ATTRIBUTES) {
        DWORD why = GetLastError();
        return why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND ? DOS_PEEK_MISSING : DOS_PEEK_UNREADABLE;
    }
    if (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return DOS_PEEK_NOT_A_FILE;
    HANDLE h = CreateFileW(host.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return DOS_PEEK_UNREADABLE;
    int result = DOS_PEEK_READ;
    if (GetFileType(h) != FILE_TYPE_DISK) result = DOS_PEEK_NOT_A_FILE;
    std::string all;
    char block[4096];
    while (result == DOS_PEEK_READ) {
        DWORD n = 0;
        if (!ReadFile(h, block, sizeof block, &n, nullptr)) result = DOS_PEEK_UNREADABLE;
        if (result != DOS_PEEK_READ || n == 0) break;
        all.append(block, n);
        if (all.size() > max_length) result = DOS_PEEK_TOO_LONG;
    }
    CloseHandle(h);
    if (result != DOS_PEEK_READ) return result;
    uint8_t* buffer = (uint8_t*)malloc(all.empty() ? 1 : all.size());
    if (!buffer) return DOS_PEEK_UNREADABLE;
    if (!all.empty()) memcpy(buffer, all.data(), all.size());
    *bytes = buffer;
    *length = all.size();
    return DOS_PEEK_READ;
}

int dos_chdir(const char* path) {
    return SetCurrentDirectoryW(wide_path(path).c_str()) ? 0 : 1;
}

long dos_file_length(const char* path) {
    HANDLE h = open_for_reading(wide_path(path));
    if (h == INVALID_HANDLE_VALUE) return -1;
    BY_HANDLE_FILE_INFORMATION info;
    LARGE_INTEGER size;
    bool ok = GetFileInformationByHandle(h, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
              GetFileSizeEx(h, &size);
    CloseHandle(h);
    return ok ? (long)size.QuadPart : -1;
}

int dos_file_exists(const char* path) {
    return is_file(attributes_of(wide_path(path))) ? 1 : 0;
}

int dos_file_read_only(const char* path) {
    DWORD a = attributes_of(wide_path(path));
    return is_file(a) && (a & FILE_ATTRIBUTE_READONLY) ? 1 : 0;
}

int dos_file_could_be_created(const char* path) {
    if (should_fail(DOS_FAIL_CREATE)) return 0;
    std::string host = resolve(path);
    if (is_dir(attributes_of(wide_from_utf8(host)))) return 0;
    std::string dir = directory_of(host);
    if (!is_dir(attributes_of(wide_from_utf8(dir)))) return 0;
    // Whether the folder takes a new file, Windows tells only by trying: a
    // hidden file of ours that goes again when it is closed.
    std::string probe = joined(dir, "~KORPROBE." + std::to_string(GetCurrentProcessId() % 1000));
    HANDLE h = CreateFileW(wide_from_utf8(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS ? 1 : 0;
    CloseHandle(h);
    return 1;
}

int dos_real_name(const char* path, char* out, size_t size) {
    std::wstring name;
    if (!listed_name(resolve(path), &name)) return 1;
    utf8_to_cp437(utf8_from_wide(name).c_str(), out, size, '?');
    return 0;
}

void dos_host_path(const char* path, char* out, size_t size) {
    snprintf(out, size, "%s", resolve(path).c_str());
}

int dos_make_dir(const char* path) {
    if (should_fail(DOS_FAIL_MAKE_DIR)) return failing(1);
    std::string host = resolve(path);
    if (!CreateDirectoryW(wide_from_utf8(host).c_str(), nullptr)) return failing_last(1);
    note_event(DOS_EVENT_MAKE_DIR, host);
    sync_parent_directory(host);
    return 0;
}

int dos_remove_dir(const char* path) {
    if (should_fail(DOS_FAIL_REMOVE_DIR)) return failing(1);
    return RemoveDirectoryW(wide_path(path).c_str()) ? 0 : failing_last(1);
}

int dos_rename_dir(const char* from, const char* to) {
    if (should_fail(DOS_FAIL_RENAME_DIR)) return failing(1);
    std::string a = resolve(from);
    std::string b = resolve(to);
    // Without MOVEFILE_REPLACE_EXISTING nothing that exists is replaced:
    // Windows has the rename that never replaces on every file system, so
    // the fallback of Linux (look first) is only the test seam's step here.
    should_fail(DOS_FAIL_NO_REPLACE_RENAME);
    if (!MoveFileExW(wide_from_utf8(a).c_str(), wide_from_utf8(b).c_str(), MOVEFILE_WRITE_THROUGH)) {
        return failing_last(1);
    }
    note_event(DOS_EVENT_RENAME, a, b);
    sync_parent_directory(b);
    return 0;
}

int dos_dir_exists(const char* path) {
    return is_dir(attributes_of(wide_path(path))) ? 1 : 0;
}

int dos_list_dir(const char* path, DosDirEntry* entries, int max) {
    if (should_fail(DOS_FAIL_LIST_DIR)) return failing(-1);
    std::string host = resolve(path);
    if (!is_dir(attributes_of(wide_from_utf8(host)))) {
        errno = ENOENT;
        return failing(-1);
    }
    WIN32_FIND_DATAW e;
    HANDLE h = FindFirstFileW(wide_from_utf8(joined(host, "*")).c_str(), &e);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : failing_last(-1);
    int found = 0;
    do {
        if (wcscmp(e.cFileName, L".") == 0 || wcscmp(e.cFileName, L"..") == 0) continue;
        std::string name = utf8_from_wide(e.cFileName);
        char name437[DOS_NAME_SIZE];
        if (name.size() >= sizeof name437) continue;
        if (utf8_to_cp437(name.c_str(), name437, sizeof name437, 0) != 0) continue;
        if (found < max) {
            memcpy(entries[found].name, name437, sizeof name437);
            bool link = (e.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            bool dir = (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            entries[found].is_dir = dir && !link ? 1 : 0;
            entries[found].is_link = link ? 1 : 0;
            entries[found].is_file = !dir && !link ? 1 : 0;
        }
        found++;
    } while (FindNextFileW(h, &e));
    FindClose(h);
    return found;
}

// --- replacing whole files -------------------------------------------------

namespace {

// Writes length bytes at offset `at` of the handle; 0 when all of them were
// written.
int write_all(HANDLE h, const uint8_t* bytes, size_t length, uint64_t at) {
    size_t done = 0;
    while (done < length) {
        size_t want = length - done;
        if (want > (1u << 30)) want = 1u << 30;
        if (should_fail(DOS_FAIL_WRITE)) return failing(1);
        OVERLAPPED where = {};
        uint64_t offset = at + done;
        where.Offset = (DWORD)offset;
        where.OffsetHigh = (DWORD)(offset >> 32);
        if (should_fail(DOS_FAIL_SHORT_WRITE)) {
            // Part of the bytes go out, then the disk is full.
            int error = errno;
            DWORD part;
            if (want / 2 > 0 && !WriteFile(h, bytes + done, (DWORD)(want / 2), &part, &where)) return failing_last(1);
            errno = error;
            return failing(1);
        }
        DWORD n = 0;
        if (!WriteFile(h, bytes + done, (DWORD)want, &n, &where)) return failing_last(1);
        if (n == 0) {
            errno = ENOSPC;
            return failing(1);
        }
        done += n;
    }
    return 0;
}

// path names the file in the log of the test build.
int sync_file(HANDLE h, const std::string& path) {
    if (should_fail(DOS_FAIL_SYNC)) return failing(1);
    if (!FlushFileBuffers(h)) return failing_last(1);
    note_event(DOS_EVENT_FILE_SYNC, path);
    return 0;
}

int close_file(HANDLE h) {
    int failed = CloseHandle(h) ? 0 : failing_last(1);
    if (should_fail(DOS_FAIL_CLOSE)) failed = failing(1);
    return failed;
}

// Removes a file of ours; errno kept as it was.
void remove_ours(const std::string& path) {
    int error = errno;
    change_point();
    DeleteFileW(wide_from_utf8(path).c_str());
    errno = error;
}

bool file_size(HANDLE h, uint64_t* size) {
    LARGE_INTEGER s;
    if (!GetFileSizeEx(h, &s)) return false;
    *size = (uint64_t)s.QuadPart;
    return true;
}

// Reads the whole file into a new buffer; 0 ok.
int read_old_contents(const std::wstring& host, uint8_t** bytes, size_t* length) {
    if (should_fail(DOS_FAIL_OPEN_READ)) return failing(1);
    HANDLE h = open_for_reading(host);
    if (h == INVALID_HANDLE_VALUE) return failing_last(1);
    uint64_t size64;
    if (!file_size(h, &size64) || size64 > (1u << 30)) {
        CloseHandle(h);
        return 1;
    }
    size_t size = (size_t)size64;
    uint8_t* buffer = (uint8_t*)malloc(size ? size : 1);
    size_t done = 0;
    while (buffer && done < size) {
        DWORD n = 0;
        if (!ReadFile(h, buffer + done, (DWORD)(size - done), &n, nullptr) || n == 0) break;
        done += n;
    }
    CloseHandle(h);
    if (!buffer || done != size) {
        free(buffer);
        return 1;
    }
    *bytes = buffer;
    *length = size;
    return 0;
}

// 0 when the open file holds exactly these bytes.
int read_back(HANDLE h, const uint8_t* bytes, size_t length) {
    if (should_fail(DOS_FAIL_READ_BACK)) return 1;
    uint64_t size;
    if (!file_size(h, &size) || size != length) return 1;
    uint8_t block[4096];
    for (size_t done = 0; done < length;) {
        size_t want = length - done < sizeof block ? length - done : sizeof block;
        OVERLAPPED where = {};
        where.Offset = (DWORD)done;
        where.OffsetHigh = (DWORD)((uint64_t)done >> 32);
        DWORD n = 0;
        if (!ReadFile(h, block, (DWORD)want, &n, &where) || n == 0 || memcmp(block, bytes + done, n) != 0) return 1;
        done += n;
    }
    return 0;
}

// The file opened for update gets these bytes: written from the start, cut
// to their length, flushed and read back. 0 ok.
int put_in_place(HANDLE h, const std::string& path, const uint8_t* bytes, size_t length) {
    if (write_all(h, bytes, length, 0) != 0) return 1;
    uint64_t size;
    if (!file_size(h, &size)) return failing_last(1);
    if (size != length) {
        if (should_fail(DOS_FAIL_TRUNCATE)) return failing(1);
        FILE_END_OF_FILE_INFO end;
        end.EndOfFile.QuadPart = (LONGLONG)length;
        if (!SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end)) return failing_last(1);
    }
    if (sync_file(h, path) != 0) return 1;
    return read_back(h, bytes, length);
}

// Rewrites the open file with `bytes`; should that fail, with `back`, a few
// times: a disk that failed once may take the old bytes on a later try.
int rewrite_in_place(HANDLE h, const std::string& path, const uint8_t* bytes, size_t length, const uint8_t* back,
                     size_t back_length) {
    if (put_in_place(h, path, bytes, length) == 0) return DOS_REPLACE_OK;
    // The cause is that of the failure, not of the putting back.
    int cause = last_file_error;
    for (int tries = 0; tries < 3; tries++) {
        if (put_in_place(h, path, back, back_length) == 0) {
            last_file_error = cause;
            return DOS_REPLACE_NOT_REWRITTEN;
        }
    }
    return DOS_REPLACE_DAMAGED;
}

// Creates the temporary file (CREATE_NEW), taking the place of one left
// over from an earlier failure: its handle, or INVALID_HANDLE_VALUE with
// errno set.
HANDLE create_temp(const std::wstring& temp) {
    if (should_fail(DOS_FAIL_CREATE)) return failing(INVALID_HANDLE_VALUE);
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
        // The caller holds the lock of the game directory, so a leftover of
        // that name is no other copy's work in progress.
        change_point();
        if (!DeleteFileW(temp.c_str())) return failing_last(INVALID_HANDLE_VALUE);
        h = CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (h == INVALID_HANDLE_VALUE) return failing_last(INVALID_HANDLE_VALUE);
    return h;
}

enum { TEMP_MADE, TEMP_DENIED, TEMP_FAILED, TEMP_NOT_WRITTEN };

// Writes `bytes` into the temporary file and flushes it. TEMP_DENIED when
// the directory does not allow it (nothing is left behind then).
int write_temp(DosReplacement* r, const uint8_t* bytes, size_t length) {
    std::wstring temp = wide_from_utf8(r->temp);
    HANDLE h = create_temp(temp);
    if (h == INVALID_HANDLE_VALUE) return errno == EACCES ? TEMP_DENIED : TEMP_FAILED;
    r->temp_left = 1;
    // The step at which the tests send a replacement the way in place, as
    // a directory that takes no new file does.
    if (r->existed && should_fail(DOS_FAIL_CHOWN)) {
        CloseHandle(h);
        remove_ours(r->temp);
        r->temp_left = 0;
        return TEMP_DENIED;
    }
    bool ok = write_all(h, bytes, length, 0) == 0 && sync_file(h, r->temp) == 0;
    if (close_file(h) != 0) ok = false;
    if (!ok) {
        remove_ours(r->temp);
        r->temp_left = 0;
        return TEMP_NOT_WRITTEN;
    }
    return TEMP_MADE;
}

HANDLE open_for_update(const char* target) {
    if (should_fail(DOS_FAIL_OPEN_UPDATE)) return failing(INVALID_HANDLE_VALUE);
    HANDLE h = CreateFileW(wide_from_utf8(target).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? failing_last(h) : h;
}

// The handle kept in the replacement between its steps, as a C runtime
// descriptor of ours (-1 for none).
int keep_handle(HANDLE h) {
    int fd = _open_osfhandle((intptr_t)h, _O_BINARY | _O_NOINHERIT);
    if (fd < 0) CloseHandle(h);
    return fd;
}

int put_temp_over_target(DosReplacement* r) {
    if (should_fail(DOS_FAIL_RENAME)) return failing(DOS_REPLACE_NOT_REPLACED);
    // A file that the game holds open without delete sharing refuses: that
    // is a failure (nothing changed), never a success.
    if (!MoveFileExW(wide_from_utf8(r->temp).c_str(), wide_from_utf8(r->target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return failing_last(DOS_REPLACE_NOT_REPLACED);
    }
    note_event(DOS_EVENT_RENAME, r->temp, r->target);
    r->temp_left = 0;
    return sync_parent_directory(r->target) == 0 ? DOS_REPLACE_OK : DOS_REPLACE_UNCONFIRMED;
}

void copy_text(char* out, size_t size, const std::string& text) {
    snprintf(out, size, "%s", text.c_str());
}

}  // namespace

int dos_prepare_replace(DosReplacement* r, const char* path, const char* temp_name,
                        const void* new_bytes, size_t new_length) {
    memset(r, 0, sizeof *r);
    r->handle = -1;
    r->new_bytes = (const uint8_t*)new_bytes;
    r->new_length = new_length;
    snprintf(r->path, sizeof r->path, "%s", path);
    std::string target = stored_name(resolve(path));
    copy_text(r->target, sizeof r->target, target);
    char temp_utf8[1024];
    cp437_to_utf8(temp_name, temp_utf8, sizeof temp_utf8);
    copy_text(r->temp, sizeof r->temp, joined(directory_of(target), temp_utf8));

    std::wstring wide_target = wide_from_utf8(target);
    bool in_place = false;
    DWORD a = attributes_of(wide_target);
    if (a != INVALID_FILE_ATTRIBUTES) {
        if (a & FILE_ATTRIBUTE_DIRECTORY) return DOS_REPLACE_NOT_CREATED;
        r->existed = 1;
        // The read-only attribute: never replaced, whoever runs us.
        if (a & FILE_ATTRIBUTE_READONLY) {
            errno = EACCES;
            return failing(DOS_REPLACE_READ_ONLY);
        }
        // The running user must be allowed to write the file itself. A
        // sharing violation here (the game has it open) is no answer yet:
        // the step that puts the new contents in place tells it.
        HANDLE probe = CreateFileW(wide_target.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
            return failing_last(DOS_REPLACE_READ_ONLY);
        }
        if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
        if (read_old_contents(wide_target, &r->old_bytes, &r->old_length) != 0) return DOS_REPLACE_NOT_READ;
        // A file with other names too (hard links) is rewritten where it is,
        // so that every name keeps showing the same contents.
        HANDLE h = open_for_reading(wide_target);
        if (h != INVALID_HANDLE_VALUE) {
            BY_HANDLE_FILE_INFORMATION info;
            if (GetFileInformationByHandle(h, &info)) in_place = info.nNumberOfLinks > 1;
            CloseHandle(h);
        }
    } else {
        DWORD why = GetLastError();
        if (why != ERROR_FILE_NOT_FOUND) return DOS_REPLACE_NOT_CREATED;
    }
    if (!in_place) {
        int made = write_temp(r, r->new_bytes, new_length);
        if (made == TEMP_MADE) {
            r->way = 1;
            return DOS_REPLACE_OK;
        }
        if (made != TEMP_DENIED || !r->existed) {
            dos_release_replace(r);
            return made == TEMP_NOT_WRITTEN ? DOS_REPLACE_NOT_WRITTEN : DOS_REPLACE_NOT_CREATED;
        }
    }
    HANDLE h = open_for_update(r->target);
    if (h == INVALID_HANDLE_VALUE) {
        dos_release_replace(r);
        return DOS_REPLACE_NOT_CREATED;
    }
    r->handle = keep_handle(h);
    if (r->handle < 0) {
        dos_release_replace(r);
        return DOS_REPLACE_NOT_CREATED;
    }
    r->way = 2;
    return DOS_REPLACE_OK;
}

int dos_finish_replace(DosReplacement* r) {
    if (r->way == 1) return put_temp_over_target(r);
    if (r->way != 2 || r->handle < 0) return DOS_REPLACE_NOT_CREATED;
    HANDLE h = (HANDLE)_get_osfhandle((int)r->handle);
    int result = rewrite_in_place(h, r->target, r->new_bytes, r->new_length, r->old_bytes, r->old_length);
    int failed = _close((int)r->handle) != 0 ? failing(1) : 0;
    r->handle = -1;
    if (should_fail(DOS_FAIL_CLOSE)) failed = failing(1);
    if (failed && result == DOS_REPLACE_OK) result = DOS_REPLACE_UNCONFIRMED;
    return result;
}

int dos_can_exchange(const DosReplacement*) {
    return 0;
}

int dos_swap_back(DosReplacement*) {
    return 1;
}

int dos_undo_replace(DosReplacement* r) {
    if (r->way == 1) {
        if (!r->existed) {
            if (should_fail(DOS_FAIL_REMOVE)) return failing(DOS_REPLACE_NOT_REPLACED);
            if (!DeleteFileW(wide_from_utf8(r->target).c_str())) return failing_last(DOS_REPLACE_NOT_REPLACED);
            return DOS_REPLACE_OK;
        }
        int made = write_temp(r, r->old_bytes, r->old_length);
        if (made != TEMP_MADE) return made == TEMP_NOT_WRITTEN ? DOS_REPLACE_NOT_WRITTEN : DOS_REPLACE_NOT_CREATED;
        int result = put_temp_over_target(r);
        if (result == DOS_REPLACE_NOT_REPLACED) {
            remove_ours(r->temp);
            r->temp_left = 0;
        }
        return result;
    }
    if (r->way != 2) return DOS_REPLACE_NOT_CREATED;
    HANDLE h = open_for_update(r->target);
    if (h == INVALID_HANDLE_VALUE) return DOS_REPLACE_NOT_CREATED;
    int result = rewrite_in_place(h, r->target, r->old_bytes, r->old_length, r->new_bytes, r->new_length);
    if (close_file(h) != 0 && result == DOS_REPLACE_OK) result = DOS_REPLACE_UNCONFIRMED;
    return result;
}

namespace {

// Writes the new contents into a file of its own at `path`; 0 ok.
int write_kept(const std::wstring& path, const DosReplacement* r) {
    HANDLE h = create_temp(path);
    if (h == INVALID_HANDLE_VALUE) return 1;
    bool ok = write_all(h, r->new_bytes, r->new_length, 0) == 0 && sync_file(h, utf8_from_wide(path)) == 0;
    if (close_file(h) != 0) ok = false;
    if (!ok) remove_ours(utf8_from_wide(path));
    return ok ? 0 : 1;
}

}  // namespace

int dos_keep_new_contents(DosReplacement* r, char* out, size_t size) {
    std::string kept;
    if (!r->temp_left && write_kept(wide_from_utf8(r->temp), r) == 0) r->temp_left = 1;
    if (r->temp_left) {
        r->kept = 1;
        kept = r->temp;
    } else {
        // The file's directory takes no new file: the system's temporary
        // folder, under a name of its own.
        wchar_t dir[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, dir);
        if (n == 0 || n > MAX_PATH) {
            if (size) out[0] = 0;
            return 1;
        }
        std::string name = r->target;
        size_t slash = name.find_last_of("\\/");
        if (slash != std::string::npos) name = name.substr(slash + 1);
        std::wstring base = std::wstring(dir) + L"korvaden-" + wide_from_utf8(name) + L"-";
        bool written = false;
        for (unsigned i = GetTickCount() % 100000, tries = 0; tries < 100 && !written; i++, tries++) {
            std::wstring candidate = base + std::to_wstring(i);
            if (attributes_of(candidate) != INVALID_FILE_ATTRIBUTES) continue;
            if (write_kept(candidate, r) == 0) {
                kept = utf8_from_wide(candidate);
                written = true;
            } else if (errno != EEXIST) {
                break;
            }
        }
        if (!written) {
            if (size) out[0] = 0;
            return 1;
        }
    }
    utf8_to_cp437(kept.c_str(), out, size, '?');
    return 0;
}

void dos_release_replace(DosReplacement* r) {
    if (r->handle >= 0) _close((int)r->handle);
    r->handle = -1;
    free(r->displaced_bytes);
    r->displaced_bytes = nullptr;
    if (r->temp_left && !r->kept) remove_ours(r->temp);
    r->temp_left = 0;
    free(r->old_bytes);
    r->old_bytes = nullptr;
    r->old_length = 0;
    r->way = 0;
}

int dos_remove(const char* path) {
    if (should_fail(DOS_FAIL_REMOVE)) return failing(1);
    std::wstring host = wide_path(path);
    DWORD a = attributes_of(host);
    if (a == INVALID_FILE_ATTRIBUTES) return failing_last(1);
    if (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return 2;
    if (DeleteFileW(host.c_str())) return 0;
    DWORD why = GetLastError();
    // The running program cannot be deleted while it runs: it goes aside
    // now and is deleted when the program ends.
    if ((why == ERROR_ACCESS_DENIED || why == ERROR_SHARING_VIOLATION) && delete_own_program_at_exit(host)) return 0;
    SetLastError(why);
    return failing_last(1);
}

// --- locks, places ---------------------------------------------------------

// A directory cannot be locked as a file can on Windows: its lock is a named
// mutex of the session, named by the directory's identity (its volume and
// file index), which every copy of the program asks for alike; a file is
// locked with LockFileEx. Within this process a second lock of the same
// directory is another holder too.
struct DosLock {
    HANDLE handle;        // the file, or the mutex
    bool is_mutex;
    std::string identity;
};

namespace {

std::vector<std::string> held_directories;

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
    std::wstring name = L"Local\\korvaden-lock-" + wide_from_utf8(identity);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex) return failing_last(2);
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
            if (why == ERROR_LOCK_VIOLATION) return 1;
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
    // Windows tells it only by trying: a hidden file of ours that goes
    // again when it is closed.
    std::string probe = joined(host, "~KORPROBE." + std::to_string(GetCurrentProcessId() % 1000));
    HANDLE h = CreateFileW(wide_from_utf8(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS ? 1 : 0;
    CloseHandle(h);
    return 1;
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

int dos_make_dirs(const char* path) {
    std::string host = resolve(path);
    DWORD a = attributes_of(wide_from_utf8(host));
    if (a != INVALID_FILE_ATTRIBUTES) return a & FILE_ATTRIBUTE_DIRECTORY ? 0 : 1;
    // Each folder from the top down that is missing is made (after the
    // drive or the share of the path).
    size_t first = 0;
    if (host.size() >= 2 && host[1] == ':') first = 2;
    else if (host.rfind("\\\\", 0) == 0) first = host.find('\\', host.find('\\', 2) + 1);
    if (first == std::string::npos) return 1;
    for (size_t at = host.find('\\', first + 1);; at = host.find('\\', at + 1)) {
        std::string part = at == std::string::npos ? host : host.substr(0, at);
        DWORD pa = attributes_of(wide_from_utf8(part));
        if (pa == INVALID_FILE_ATTRIBUTES) {
            if (should_fail(DOS_FAIL_MAKE_DIR)) return failing(1);
            if (!CreateDirectoryW(wide_from_utf8(part).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
                return failing_last(1);
            note_event(DOS_EVENT_MAKE_DIR, part);
            sync_parent_directory(part);
        } else if (!(pa & FILE_ATTRIBUTE_DIRECTORY)) {
            errno = ENOTDIR;
            return failing(1);
        }
        if (at == std::string::npos) return 0;
    }
}

int dos_check_private_dir(const char* path) {
    DWORD a = attributes_of(wide_path(path));
    if (a == INVALID_FILE_ATTRIBUTES) {
        DWORD why = GetLastError();
        return why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND ? DOS_PRIVATE_MISSING : DOS_PRIVATE_UNKNOWN;
    }
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) return DOS_PRIVATE_LINK;
    return a & FILE_ATTRIBUTE_DIRECTORY ? DOS_PRIVATE_OK : DOS_PRIVATE_UNKNOWN;
}

int dos_make_private_dir(const char* path) {
    return dos_make_dirs(path);
}
