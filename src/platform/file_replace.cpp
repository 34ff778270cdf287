// Inside the host layer: replacing a whole file (files.h), by a temporary
// file put in the old one's place, or by rewriting it in place, with the
// undo, the exchange and the way back: written once for both systems above
// the primitives of host_files.h.
#include "platform/file_layer.h"
#include "platform/file_seams.h"
#include "platform/host_files.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// What the file swapped out may hold beyond the old file's length and
// still be read back for the caller's comparison.
const size_t DISPLACED_SLACK = 65536;

// The file systems (by device) that refused an exchange in this run.
enum { REFUSERS_KEPT = 16 };
uint64_t refusing_devices[REFUSERS_KEPT];
int refusing_count;

bool refuses_exchange(uint64_t device) {
    for (int i = 0; i < refusing_count; i++)
        if (refusing_devices[i] == device) return true;
    return false;
}

void note_refusal(uint64_t device) {
    if (!refuses_exchange(device) && refusing_count < REFUSERS_KEPT) refusing_devices[refusing_count++] = device;
}

void copy_text(char* out, size_t size, const std::string& text) {
    snprintf(out, size, "%s", text.c_str());
}

enum { BACK_SAME, BACK_UNREAD, BACK_TORN, BACK_FOREIGN };

// What the open file holds after a rewrite with `bytes` over `other`:
// exactly `bytes`; something that cannot be read; a mix of the two byte by
// byte, as only a rewrite of ours cut short leaves it; or anything else,
// which someone else (the game) wrote into it meanwhile.
int look_back(HostHandle h, const uint8_t* bytes, size_t length, const uint8_t* other, size_t other_length) {
    HostInfo info;
    if (host_handle_info(h, &info) != 0) return BACK_UNREAD;
    size_t low = length < other_length ? length : other_length;
    size_t high = length < other_length ? other_length : length;
    if (info.size < low || info.size > high) return BACK_FOREIGN;
    size_t size = (size_t)info.size;
    bool same = size == length;
    uint8_t block[4096];
    for (size_t done = 0; done < size;) {
        size_t want = size - done < sizeof block ? size - done : sizeof block;
        long n = host_read_at(h, block, want, done);
        if (n <= 0) return BACK_UNREAD;
        for (size_t i = 0; i < (size_t)n; i++) {
            size_t at = done + i;
            bool ours = at < length && block[i] == bytes[at];
            if (!ours && !(at < other_length && block[i] == other[at])) return BACK_FOREIGN;
            if (!ours) same = false;
        }
        done += (size_t)n;
    }
    return same ? BACK_SAME : BACK_TORN;
}

// The file opened for update gets these bytes over `other`, which it held:
// written from the start, cut to their length, synced and read back.
// BACK_SAME ok; BACK_FOREIGN when the read-back shows another's write;
// otherwise a failure.
int put_in_place(HostHandle h, const std::string& path, const uint8_t* bytes, size_t length, const uint8_t* other,
                 size_t other_length) {
    if (write_all(h, bytes, length, 0) != 0) return BACK_UNREAD;
    HostInfo info;
    if (host_handle_info(h, &info) != 0) return failing(BACK_UNREAD);
    if (info.size != length) {
        if (should_fail(DOS_FAIL_TRUNCATE) || host_truncate(h, length) != 0) return failing(BACK_UNREAD);
    }
    if (sync_handle(h, path) != 0) return BACK_UNREAD;
    if (should_fail(DOS_FAIL_READ_BACK)) return BACK_UNREAD;
    return look_back(h, bytes, length, other, other_length);
}

// Rewrites the open file with `bytes`; should that fail, with `back`. A
// disk that failed once may well take the old bytes on a later try, and
// without them the file is lost: they are tried a few times. A file that
// another program wrote meanwhile (neither our bytes nor a mix of ours) is
// left as it is: DOS_REPLACE_NOT_REPLACED with *foreign set.
int rewrite_in_place(HostHandle h, const std::string& path, const uint8_t* bytes, size_t length,
                     const uint8_t* back, size_t back_length, int* foreign) {
    int put = put_in_place(h, path, bytes, length, back, back_length);
    if (put == BACK_SAME) return DOS_REPLACE_OK;
    // The cause is that of the failure, not of the putting back.
    int cause = last_file_error;
    if (put == BACK_FOREIGN || look_back(h, bytes, length, back, back_length) == BACK_FOREIGN) {
        *foreign = 1;
        return DOS_REPLACE_NOT_REPLACED;
    }
    for (int tries = 0; tries < 3; tries++) {
        put = put_in_place(h, path, back, back_length, bytes, length);
        if (put == BACK_SAME || put == BACK_FOREIGN) {
            last_file_error = cause;
            if (put == BACK_FOREIGN) *foreign = 1;
            return put == BACK_SAME ? DOS_REPLACE_NOT_REWRITTEN : DOS_REPLACE_NOT_REPLACED;
        }
    }
    return DOS_REPLACE_DAMAGED;
}

// Creates a new file of ours, taking the place of one left over from an
// earlier failure (the caller holds the lock of the game directory, so a
// leftover of that name is no other copy's work in progress; a link or
// anything else that is no file is left alone): its handle, or HOST_NONE
// with errno set.
HostHandle create_ours(DosPlace* place, const std::string& name, unsigned mode) {
    if (should_fail(DOS_FAIL_CREATE)) return failing(HOST_NONE);
    HostHandle h = host_open_at(place, name, HOST_OPEN_CREATE_NEW, mode);
    if (h == HOST_NONE && errno == EEXIST) {
        HostInfo info;
        if (host_info_at(place, name, &info) != 0) return failing(HOST_NONE);
        if (info.kind != HOST_FILE) {
            errno = info.kind == HOST_LINK ? ELOOP : EEXIST;
            return failing(HOST_NONE);
        }
        change_point();
        if (host_remove_at(place, name) != 0) return failing(HOST_NONE);  // errno tells why
        h = host_open_at(place, name, HOST_OPEN_CREATE_NEW, mode);
    }
    return h == HOST_NONE ? failing(HOST_NONE) : h;
}

enum { TEMP_MADE, TEMP_DENIED, TEMP_FAILED, TEMP_NOT_WRITTEN };

bool denied_errno(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// Writes `bytes` into the temporary file with the old file's permissions,
// owner and group, and syncs it. TEMP_DENIED when the directory or the owner
// does not allow it (nothing is left behind then).
int write_temp(DosReplacement* r, const uint8_t* bytes, size_t length) {
    HostHandle h = create_ours(r->place, r->temp_name, r->existed ? r->mode : 0600);
    if (h == HOST_NONE) return denied_errno(errno) ? TEMP_DENIED : TEMP_FAILED;
    r->temp_left = 1;
    r->exchanged = 0;
    if (r->existed) {
        if (should_fail(DOS_FAIL_CHOWN) || host_give_owner(h, r->uid, r->gid) != 0) {
            host_close(h);
            remove_ours(r->place, r->temp_name);
            r->temp_left = 0;
            return TEMP_DENIED;
        }
        host_give_mode(h, r->mode);
    }
    bool ok = write_all(h, bytes, length, 0) == 0 && sync_handle(h, r->temp) == 0;
    if (ok && !r->existed) {
        // A new file has no contents of an old one to keep private.
        host_give_mode(h, host_new_file_mode());
        host_adopt(r->place, h, r->temp_name);
    }
    if (close_handle(h) != 0) ok = false;
    if (!ok) {
        remove_ours(r->place, r->temp_name);
        r->temp_left = 0;
        return TEMP_NOT_WRITTEN;
    }
    return TEMP_MADE;
}

HostHandle open_for_update(DosReplacement* r) {
    if (should_fail(DOS_FAIL_OPEN_UPDATE)) return failing(HOST_NONE);
    HostHandle h = host_open_at(r->place, r->name, HOST_OPEN_UPDATE, 0);
    return h == HOST_NONE ? failing(h) : h;
}

// Reads the file now at `name`, bounded and never through a link: 0 read,
// 1 missing, 2 unreadable.
int look_at(DosReplacement* r, const std::string& name, uint8_t** bytes, size_t* length) {
    *bytes = nullptr;
    *length = 0;
    HostHandle h = host_open_at(r->place, name, HOST_OPEN_READ, 0);
    if (h == HOST_NONE) return errno == ENOENT ? 1 : 2;
    int read = read_whole(h, r->old_length + DISPLACED_SLACK, bytes, length);
    host_close(h);
    return read == DOS_PEEK_READ ? 0 : 2;
}

void take_displaced(DosReplacement* r, const std::string& name) {
    free(r->displaced_bytes);
    r->displaced_state = look_at(r, name, &r->displaced_bytes, &r->displaced_length);
}

bool same_bytes(const uint8_t* a, size_t a_length, const uint8_t* b, size_t b_length) {
    return a_length == b_length && (a_length == 0 || memcmp(a, b, a_length) == 0);
}

int renamed_in(DosReplacement* r) {
    note_event(DOS_EVENT_RENAME, r->temp, r->target);
    return sync_place(r->place) == 0 ? DOS_REPLACE_OK : DOS_REPLACE_UNCONFIRMED;
}

// The temporary file takes the old one's place: by an exchange where the
// file system has one (the old file then at the temporary name), else by a
// rename over it.
int put_temp_over_target(DosReplacement* r) {
    bool looked = false;
    if (dos_can_exchange(r)) {
        if (should_fail(DOS_FAIL_RENAME)) return failing(DOS_REPLACE_NOT_REPLACED);
        bool told = should_fail(DOS_FAIL_NO_EXCHANGE);
        if (told) errno = EINVAL;
        else if (host_exchange_at(r->place, r->temp_name, r->name) == 0) {
            r->exchanged = 1;
            take_displaced(r, r->temp_name);
            return renamed_in(r);
        }
        if (errno != EINVAL && errno != ENOSYS) return failing(DOS_REPLACE_NOT_REPLACED);
        // The file system has no exchange: from now on the caller looks
        // before the finish. This once the look is made here, just before
        // the rename: a file no longer as it was read stays.
        if (!told) note_refusal(r->device);
        take_displaced(r, r->name);
        if (r->displaced_state != 0 ||
            !same_bytes(r->displaced_bytes, r->displaced_length, r->old_bytes, r->old_length))
            return DOS_REPLACE_NOT_REPLACED;
        looked = true;
    }
    if (!looked && should_fail(DOS_FAIL_RENAME)) return failing(DOS_REPLACE_NOT_REPLACED);
    if (host_rename_at(r->place, r->temp_name, r->place, r->name, HOST_RENAME_REPLACE) != 0)
        return failing(DOS_REPLACE_NOT_REPLACED);
    r->temp_left = 0;
    return renamed_in(r);
}

// Exchanges the temporary file and the file again; 0 ok.
int exchange_again(DosReplacement* r) {
    if (should_fail(DOS_FAIL_RENAME)) return failing(1);
    if (host_exchange_at(r->place, r->temp_name, r->name) != 0) return failing(1);
    r->exchanged = 0;
    note_event(DOS_EVENT_RENAME, r->temp, r->target);
    return 0;
}

}  // namespace

namespace {

int prepare(DosReplacement* r, const char* path, const char* temp_name, const void* new_bytes, size_t new_length) {
    r->handle = HOST_NONE;
    r->new_bytes = (const uint8_t*)new_bytes;
    r->new_length = new_length;
    r->displaced_state = 1;
    snprintf(r->path, sizeof r->path, "%s", path);
    std::string name;
    if (host_open_parent(path, &r->place, &name) != 0) {
        r->place = nullptr;
        return failing(DOS_REPLACE_NOT_CREATED);
    }
    copy_text(r->name, sizeof r->name, name);
    copy_text(r->temp_name, sizeof r->temp_name, host_stored_name(r->place, temp_name));
    copy_text(r->target, sizeof r->target, host_path_in(r->place, r->name));
    copy_text(r->temp, sizeof r->temp, host_path_in(r->place, r->temp_name));

    bool in_place = false;
    HostInfo info;
    if (host_info_at(r->place, r->name, &info) != 0) return failing(DOS_REPLACE_NOT_CREATED);
    if (info.kind == HOST_FILE) {
        r->existed = 1;
        r->mode = info.mode;
        r->uid = info.uid;
        r->gid = info.gid;
        r->device = info.device;
        // Read-only for everybody, also for root; otherwise the running user
        // must be allowed to write the file itself.
        if ((info.mode & 0222) == 0) {
            errno = EACCES;
            return failing(DOS_REPLACE_READ_ONLY);
        }
        if (!host_may_write_at(r->place, r->name)) return failing(DOS_REPLACE_READ_ONLY);
        if (should_fail(DOS_FAIL_OPEN_READ)) return failing(DOS_REPLACE_NOT_READ);
        HostHandle h = host_open_at(r->place, r->name, HOST_OPEN_READ, 0);
        if (h == HOST_NONE) return failing(DOS_REPLACE_NOT_READ);
        int read = read_whole(h, (size_t)1 << 30, &r->old_bytes, &r->old_length);
        int error = errno;
        host_close(h);
        if (read != DOS_PEEK_READ) {
            errno = error;
            return DOS_REPLACE_NOT_READ;
        }
        // A file with other names too is rewritten where it is, so that
        // every name keeps showing the same contents.
        in_place = info.links > 1;
    } else if (info.kind != HOST_MISSING) {
        // A link, a directory, a FIFO or a device where the file should be:
        // left as it is.
        errno = info.kind == HOST_LINK ? ELOOP : info.kind == HOST_DIR ? EISDIR : ENXIO;
        return failing(DOS_REPLACE_NOT_CREATED);
    }
    if (!in_place) {
        int made = write_temp(r, r->new_bytes, new_length);
        if (made == TEMP_MADE) {
            r->way = 1;
            return DOS_REPLACE_OK;
        }
        if (made != TEMP_DENIED || !r->existed)
            return made == TEMP_NOT_WRITTEN ? DOS_REPLACE_NOT_WRITTEN : DOS_REPLACE_NOT_CREATED;
    }
    HostHandle h = open_for_update(r);
    if (h == HOST_NONE) return DOS_REPLACE_NOT_CREATED;
    r->handle = h;
    r->way = 2;
    return DOS_REPLACE_OK;
}

}  // namespace

int dos_prepare_replace(DosReplacement* r, const char* path, const char* temp_name,
                        const void* new_bytes, size_t new_length) {
    memset(r, 0, sizeof *r);
    int result = prepare(r, path, temp_name, new_bytes, new_length);
    // A failure leaves nothing behind (the release may come again).
    if (result != DOS_REPLACE_OK) dos_release_replace(r);
    return result;
}

int dos_can_exchange(const DosReplacement* r) {
    return r->way == 1 && r->existed && !refuses_exchange(r->device) ? 1 : 0;
}

int dos_finish_replace(DosReplacement* r) {
    if (r->way == 1) return put_temp_over_target(r);
    if (r->way != 2 || r->handle == HOST_NONE) return DOS_REPLACE_NOT_CREATED;
    int result = rewrite_in_place(r->handle, r->target, r->new_bytes, r->new_length, r->old_bytes, r->old_length,
                                  &r->overwritten);
    HostHandle h = r->handle;
    r->handle = HOST_NONE;
    if (close_handle(h) != 0 && result == DOS_REPLACE_OK) result = DOS_REPLACE_UNCONFIRMED;
    return result;
}

int dos_swap_back(DosReplacement* r) {
    if (r->way != 1 || !r->exchanged || !r->temp_left) return 1;
    if (exchange_again(r) != 0) return 1;
    sync_place(r->place);
    return 0;
}

int dos_undo_replace(DosReplacement* r) {
    if (r->way == 1) {
        if (!r->existed) {
            if (should_fail(DOS_FAIL_REMOVE) || host_remove_at(r->place, r->name) != 0)
                return failing(DOS_REPLACE_NOT_REPLACED);
            return sync_place(r->place) == 0 ? DOS_REPLACE_OK : DOS_REPLACE_UNCONFIRMED;
        }
        // The old file swapped out is still at the temporary name: it goes
        // back as it is.
        if (r->exchanged && r->temp_left) {
            if (exchange_again(r) != 0) return DOS_REPLACE_NOT_REPLACED;
            return sync_place(r->place) == 0 ? DOS_REPLACE_OK : DOS_REPLACE_UNCONFIRMED;
        }
        int made = write_temp(r, r->old_bytes, r->old_length);
        if (made != TEMP_MADE) return made == TEMP_NOT_WRITTEN ? DOS_REPLACE_NOT_WRITTEN : DOS_REPLACE_NOT_CREATED;
        int result = put_temp_over_target(r);
        if (result == DOS_REPLACE_NOT_REPLACED) {
            remove_ours(r->place, r->temp_name);
            r->temp_left = 0;
        }
        return result;
    }
    if (r->way != 2) return DOS_REPLACE_NOT_CREATED;
    HostHandle h = open_for_update(r);
    if (h == HOST_NONE) return DOS_REPLACE_NOT_CREATED;
    int result = rewrite_in_place(h, r->target, r->old_bytes, r->old_length, r->new_bytes, r->new_length,
                                  &r->overwritten);
    if (close_handle(h) != 0 && result == DOS_REPLACE_OK) result = DOS_REPLACE_UNCONFIRMED;
    return result;
}

namespace {

// Writes the new contents into a new file of ours; 0 ok.
int write_kept(DosReplacement* r, DosPlace* place, const std::string& name) {
    HostHandle h = create_ours(place, name, 0600);
    if (h == HOST_NONE) return 1;
    // The new contents kept by root for a file of another user's are that
    // user's to read.
    if (r->existed) host_give_owner(h, r->uid, r->gid);
    bool ok = write_all(h, r->new_bytes, r->new_length, 0) == 0 && sync_handle(h, host_path_in(place, name)) == 0;
    if (close_handle(h) != 0) ok = false;
    if (!ok) remove_ours(place, name);
    return ok ? 0 : 1;
}

}  // namespace

int dos_keep_new_contents(DosReplacement* r, char* out, size_t size) {
    if (size) out[0] = 0;
    std::string kept;
    // After an exchange the temporary name holds the old file: never
    // written over.
    if (r->place && !r->temp_left && write_kept(r, r->place, r->temp_name) == 0) {
        r->temp_left = 1;
        r->exchanged = 0;
    }
    if (r->temp_left && !r->exchanged) {
        r->kept = 1;
        kept = r->temp;
    } else {
        // The file's directory takes no new file: the system's temporary
        // directory, under a name of its own.
        DosPlace* tmp;
        if (host_open_temp_place(&tmp) != 0) return 1;
        std::string base = std::string("korvaden-") + r->name + "-";
        unsigned seed = (unsigned)(uintptr_t)r ^ (unsigned)r->new_length;
        for (unsigned tries = 0; tries < 100 && kept.empty(); tries++) {
            std::string name = base + std::to_string((seed + tries * 7919u) % 1000000u);
            if (write_kept(r, tmp, name) == 0) kept = host_path_in(tmp, name);
            else if (errno != EEXIST) break;
        }
        host_close_place(tmp);
        if (kept.empty()) return 1;
    }
    utf8_to_cp437(kept.c_str(), out, size, '?');
    return 0;
}

void dos_release_replace(DosReplacement* r) {
    int error = errno;
    if (r->way == 2 && r->handle != HOST_NONE) host_close(r->handle);
    r->handle = HOST_NONE;
    if (r->temp_left && !r->kept && r->place) remove_ours(r->place, r->temp_name);
    r->temp_left = 0;
    free(r->old_bytes);
    r->old_bytes = nullptr;
    r->old_length = 0;
    free(r->displaced_bytes);
    r->displaced_bytes = nullptr;
    r->displaced_length = 0;
    host_close_place(r->place);
    r->place = nullptr;
    r->way = 0;
    errno = error;
}

int dos_write_private_file(const char* path, const char* temp_name, const void* bytes, size_t length) {
    DosPlace* place;
    std::string name;
    if (host_open_parent(path, &place, &name) != 0) return failing(DOS_REPLACE_NOT_CREATED);
    std::string temp = host_stored_name(place, temp_name);
    int result = DOS_REPLACE_OK;
    HostHandle h = create_ours(place, temp, 0600);
    if (h == HOST_NONE) {
        result = DOS_REPLACE_NOT_CREATED;
    } else {
        host_give_mode(h, 0600);
        bool ok = write_all(h, (const uint8_t*)bytes, length, 0) == 0 && sync_handle(h, host_path_in(place, temp)) == 0;
        if (close_handle(h) != 0) ok = false;
        if (!ok) {
            result = DOS_REPLACE_NOT_WRITTEN;
        } else if (should_fail(DOS_FAIL_RENAME) ||
                   host_rename_at(place, temp, place, name, HOST_RENAME_KEEP) != 0) {
            result = failing(DOS_REPLACE_NOT_REPLACED);
        } else {
            note_event(DOS_EVENT_RENAME, host_path_in(place, temp), host_path_in(place, name));
            result = sync_place(place) == 0 ? DOS_REPLACE_OK : DOS_REPLACE_UNCONFIRMED;
        }
        if (result != DOS_REPLACE_OK && result != DOS_REPLACE_UNCONFIRMED) remove_ours(place, temp);
    }
    host_close_place(place);
    return result;
}
