// Files with DOS-style relative paths on Windows. Names are matched without
// regard to case by the file system itself; every path crosses to the system
// as UTF-16 through the wide-character calls. Every handle is binary and not
// inherited by programs that we start. Files that the game may hold open are
// opened with read, write and delete sharing where we only read them.
#include "platform/failures.h"
#include "platform/platform.h"
#include "platform/win32/wide.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <io.h>

struct DosFile {
    FILE* f;
    int failed;  // a write or flush went wrong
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

}  // namespace

DosFile* dos_open(const char* path, const char* mode) {
    bool writing = mode[0] == 'w';
    bool update = strchr(mode, '+') != nullptr;
    if (should_fail(writing ? DOS_FAIL_CREATE : DOS_FAIL_OPEN_READ)) return nullptr;
    std::wstring host = wide_path(path);
    if (!writing && is_dir(attributes_of(host))) return nullptr;
    DWORD access = GENERIC_READ | (writing || update ? GENERIC_WRITE : 0);
    // While we write, others may read; while we only read, they may do anything.
    DWORD share = writing || update ? FILE_SHARE_READ : SHARE_ALL;
    HANDLE h = CreateFileW(host.c_str(), access, share, nullptr, writing ? CREATE_ALWAYS : OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        set_errno_from_last_error();
        return nullptr;
    }
    FILE* f = stream_of(h, writing || update ? 0 : _O_RDONLY, writing ? "wb" : update ? "r+b" : "rb");
    if (!f) return nullptr;
    return new DosFile{f, 0};
}

size_t dos_read(void* buffer, size_t count, DosFile* file) {
    if (!file || count == 0) return 0;
    return fread(buffer, 1, count, file->f);
}

size_t dos_write(const void* buffer, size_t count, DosFile* file) {
    if (!file) return 0;
    if (count == 0) return 0;
    if (should_fail(DOS_FAIL_WRITE)) {
        file->failed = 1;
        return 0;
    }
    size_t n = fwrite(buffer, 1, count, file->f);
    if (n != count) file->failed = 1;
    return n;
}

int dos_getc(DosFile* file) {
    if (!file) return -1;
    int c = fgetc(file->f);
    return c == EOF ? -1 : c;
}

int dos_seek(DosFile* file, long offset) {
    if (!file) return 1;
    return fseek(file->f, offset, SEEK_SET) == 0 ? 0 : 1;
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
    if (fflush(file->f) != 0) file->failed = 1;
    if (should_fail(DOS_FAIL_SYNC) || !FlushFileBuffers(handle_of(file->f))) file->failed = 1;
    return file->failed ? 1 : 0;
}

int dos_close(DosFile* file) {
    if (!file) return 1;
    int failed = file->failed;
    if (fclose(file->f) != 0) failed = 1;
    if (should_fail(DOS_FAIL_CLOSE)) failed = 1;
    delete file;
    return failed ? 1 : 0;
}

int dos_rename(const char* from, const char* to) {
    if (should_fail(DOS_FAIL_RENAME)) return 1;
    if (!MoveFileExW(wide_path(from).c_str(), wide_from_utf8(stored_name(resolve(to))).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        set_errno_from_last_error();
        return 1;
    }
    return 0;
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
    if (should_fail(DOS_FAIL_MAKE_DIR)) return 1;
    return CreateDirectoryW(wide_path(path).c_str(), nullptr) ? 0 : 1;
}

int dos_remove_dir(const char* path) {
    if (should_fail(DOS_FAIL_REMOVE_DIR)) return 1;
    return RemoveDirectoryW(wide_path(path).c_str()) ? 0 : 1;
}

int dos_rename_dir(const char* from, const char* to) {
    if (should_fail(DOS_FAIL_RENAME_DIR)) return 1;
    // Without MOVEFILE_REPLACE_EXISTING nothing that exists is replaced.
    return MoveFileExW(wide_path(from).c_str(), wide_path(to).c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : 1;
}

int dos_dir_exists(const char* path) {
    return is_dir(attributes_of(wide_path(path))) ? 1 : 0;
}

int dos_list_dir(const char* path, DosDirEntry* entries, int max) {
    if (should_fail(DOS_FAIL_LIST_DIR)) return -1;
    std::string host = resolve(path);
    if (!is_dir(attributes_of(wide_from_utf8(host)))) return -1;
    WIN32_FIND_DATAW e;
    HANDLE h = FindFirstFileW(wide_from_utf8(joined(host, "*")).c_str(), &e);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : -1;
    int found = 0;
    do {
        if (wcscmp(e.cFileName, L".") == 0 || wcscmp(e.cFileName, L"..") == 0) continue;
        std::string name = utf8_from_wide(e.cFileName);
        char name437[DOS_NAME_SIZE];
        if (name.size() >= sizeof name437) continue;
        if (utf8_to_cp437(name.c_str(), name437, sizeof name437, 0) != 0) continue;
        if (found < max) {
            memcpy(entries[found].name, name437, sizeof name437);
            entries[found].is_dir = e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? 1 : 0;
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
        if (should_fail(DOS_FAIL_WRITE)) {
            errno = ENOSPC;
            return 1;
        }
        OVERLAPPED where = {};
        uint64_t offset = at + done;
        where.Offset = (DWORD)offset;
        where.OffsetHigh = (DWORD)(offset >> 32);
        if (should_fail(DOS_FAIL_SHORT_WRITE)) {
            // Part of the bytes go out, then the disk is full.
            DWORD part;
            if (want / 2 > 0) WriteFile(h, bytes + done, (DWORD)(want / 2), &part, &where);
            errno = ENOSPC;
            return 1;
        }
        DWORD n = 0;
        if (!WriteFile(h, bytes + done, (DWORD)want, &n, &where)) {
            set_errno_from_last_error();
            return 1;
        }
        if (n == 0) {
            errno = ENOSPC;
            return 1;
        }
        done += n;
    }
    return 0;
}

int sync_file(HANDLE h) {
    if (should_fail(DOS_FAIL_SYNC)) return 1;
    return FlushFileBuffers(h) ? 0 : 1;
}

int close_file(HANDLE h) {
    int failed = CloseHandle(h) ? 0 : 1;
    if (should_fail(DOS_FAIL_CLOSE)) failed = 1;
    return failed;
}

bool file_size(HANDLE h, uint64_t* size) {
    LARGE_INTEGER s;
    if (!GetFileSizeEx(h, &s)) return false;
    *size = (uint64_t)s.QuadPart;
    return true;
}

// Reads the whole file into a new buffer; 0 ok.
int read_old_contents(const std::wstring& host, uint8_t** bytes, size_t* length) {
    if (should_fail(DOS_FAIL_OPEN_READ)) return 1;
    HANDLE h = open_for_reading(host);
    if (h == INVALID_HANDLE_VALUE) return 1;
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
int put_in_place(HANDLE h, const uint8_t* bytes, size_t length) {
    if (write_all(h, bytes, length, 0) != 0) return 1;
    uint64_t size;
    if (!file_size(h, &size)) return 1;
    if (size != length) {
        if (should_fail(DOS_FAIL_TRUNCATE)) return 1;
        FILE_END_OF_FILE_INFO end;
        end.EndOfFile.QuadPart = (LONGLONG)length;
        if (!SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end)) return 1;
    }
    if (sync_file(h) != 0) return 1;
    return read_back(h, bytes, length);
}

// Rewrites the open file with `bytes`; should that fail, with `back`, a few
// times: a disk that failed once may take the old bytes on a later try.
int rewrite_in_place(HANDLE h, const uint8_t* bytes, size_t length, const uint8_t* back, size_t back_length) {
    if (put_in_place(h, bytes, length) == 0) return DOS_REPLACE_OK;
    for (int tries = 0; tries < 3; tries++) {
        if (put_in_place(h, back, back_length) == 0) return DOS_REPLACE_NOT_REWRITTEN;
    }
    return DOS_REPLACE_DAMAGED;
}

// Creates the temporary file (CREATE_NEW), taking the place of one left
// over from an earlier failure: its handle, or INVALID_HANDLE_VALUE with
// errno set.
HANDLE create_temp(const std::wstring& temp) {
    if (should_fail(DOS_FAIL_CREATE)) {
        errno = EIO;
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
        if (!DeleteFileW(temp.c_str())) {
            set_errno_from_last_error();
            return INVALID_HANDLE_VALUE;
        }
        h = CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (h == INVALID_HANDLE_VALUE) set_errno_from_last_error();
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
        DeleteFileW(temp.c_str());
        r->temp_left = 0;
        return TEMP_DENIED;
    }
    bool ok = write_all(h, bytes, length, 0) == 0 && sync_file(h) == 0;
    if (close_file(h) != 0) ok = false;
    if (!ok) {
        DeleteFileW(temp.c_str());
        r->temp_left = 0;
        return TEMP_NOT_WRITTEN;
    }
    return TEMP_MADE;
}

HANDLE open_for_update(const char* target) {
    if (should_fail(DOS_FAIL_OPEN_UPDATE)) return INVALID_HANDLE_VALUE;
    return CreateFileW(wide_from_utf8(target).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The handle kept in the replacement between its steps, as a C runtime
// descriptor of ours (-1 for none).
int keep_handle(HANDLE h) {
    int fd = _open_osfhandle((intptr_t)h, _O_BINARY | _O_NOINHERIT);
    if (fd < 0) CloseHandle(h);
    return fd;
}

int put_temp_over_target(DosReplacement* r) {
    if (should_fail(DOS_FAIL_RENAME)) return DOS_REPLACE_NOT_REPLACED;
    // A file that the game holds open without delete sharing refuses: that
    // is a failure (nothing changed), never a success.
    if (!MoveFileExW(wide_from_utf8(r->temp).c_str(), wide_from_utf8(r->target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        set_errno_from_last_error();
        return DOS_REPLACE_NOT_REPLACED;
    }
    r->temp_left = 0;
    return DOS_REPLACE_OK;
}

void copy_text(char* out, size_t size, const std::string& text) {
    snprintf(out, size, "%s", text.c_str());
}

}  // namespace

int dos_prepare_replace(DosReplacement* r, const char* path, const char* temp_name,
                        const void* new_bytes, size_t new_length) {
    memset(r, 0, sizeof *r);
    r->fd = -1;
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
        if (a & FILE_ATTRIBUTE_READONLY) return DOS_REPLACE_READ_ONLY;
        // The running user must be allowed to write the file itself. A
        // sharing violation here (the game has it open) is no answer yet:
        // the step that puts the new contents in place tells it.
        HANDLE probe = CreateFileW(wide_target.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) return DOS_REPLACE_READ_ONLY;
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
    r->fd = keep_handle(h);
    if (r->fd < 0) {
        dos_release_replace(r);
        return DOS_REPLACE_NOT_CREATED;
    }
    r->way = 2;
    return DOS_REPLACE_OK;
}

int dos_finish_replace(DosReplacement* r) {
    if (r->way == 1) return put_temp_over_target(r);
    if (r->way != 2 || r->fd < 0) return DOS_REPLACE_NOT_CREATED;
    HANDLE h = (HANDLE)_get_osfhandle(r->fd);
    int result = rewrite_in_place(h, r->new_bytes, r->new_length, r->old_bytes, r->old_length);
    int failed = _close(r->fd) != 0;
    r->fd = -1;
    if (should_fail(DOS_FAIL_CLOSE)) failed = 1;
    if (failed && result == DOS_REPLACE_OK) result = DOS_REPLACE_UNCONFIRMED;
    return result;
}

int dos_undo_replace(DosReplacement* r) {
    if (r->way == 1) {
        if (!r->existed) {
            if (should_fail(DOS_FAIL_REMOVE) || !DeleteFileW(wide_from_utf8(r->target).c_str()))
                return DOS_REPLACE_NOT_REPLACED;
            return DOS_REPLACE_OK;
        }
        int made = write_temp(r, r->old_bytes, r->old_length);
        if (made != TEMP_MADE) return made == TEMP_NOT_WRITTEN ? DOS_REPLACE_NOT_WRITTEN : DOS_REPLACE_NOT_CREATED;
        int result = put_temp_over_target(r);
        if (result == DOS_REPLACE_NOT_REPLACED) {
            DeleteFileW(wide_from_utf8(r->temp).c_str());
            r->temp_left = 0;
        }
        return result;
    }
    if (r->way != 2) return DOS_REPLACE_NOT_CREATED;
    HANDLE h = open_for_update(r->target);
    if (h == INVALID_HANDLE_VALUE) return DOS_REPLACE_NOT_CREATED;
    int result = rewrite_in_place(h, r->old_bytes, r->old_length, r->new_bytes, r->new_length);
    if (close_file(h) != 0 && result == DOS_REPLACE_OK) result = DOS_REPLACE_UNCONFIRMED;
    return result;
}

namespace {

// Writes the new contents into a file of its own at `path`; 0 ok.
int write_kept(const std::wstring& path, const DosReplacement* r) {
    HANDLE h = create_temp(path);
    if (h == INVALID_HANDLE_VALUE) return 1;
    bool ok = write_all(h, r->new_bytes, r->new_length, 0) == 0 && sync_file(h) == 0;
    if (close_file(h) != 0) ok = false;
    if (!ok) DeleteFileW(path.c_str());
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
    if (r->fd >= 0) _close(r->fd);
    r->fd = -1;
    if (r->temp_left && !r->kept) DeleteFileW(wide_from_utf8(r->temp).c_str());
    r->temp_left = 0;
    free(r->old_bytes);
    r->old_bytes = nullptr;
    r->old_length = 0;
    r->way = 0;
}

int dos_replace_file(const char* path, const char* temp_name, const void* bytes, size_t length) {
    static DosReplacement r;
    int result = dos_prepare_replace(&r, path, temp_name, bytes, length);
    if (result != DOS_REPLACE_OK) return result;
    result = dos_finish_replace(&r);
    dos_release_replace(&r);
    return result;
}

int dos_remove(const char* path) {
    if (should_fail(DOS_FAIL_REMOVE)) return 1;
    std::wstring host = wide_path(path);
    if (DeleteFileW(host.c_str())) return 0;
    DWORD why = GetLastError();
    // The running program cannot be deleted while it runs: it goes aside
    // now and is deleted when the program ends.
    if ((why == ERROR_ACCESS_DENIED || why == ERROR_SHARING_VIOLATION) && delete_own_program_at_exit(host)) return 0;
    SetLastError(why);
    set_errno_from_last_error();
    return 1;
}
