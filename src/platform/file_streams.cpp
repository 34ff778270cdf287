// Inside the host layer: what an open file does on either system, once it
// is open. Opening, and everything that names a path, is each system's own.
#include "platform/file_seams.h"
#include "platform/platform.h"

size_t dos_read(void* buffer, size_t count, DosFile* file) {
    if (!file || count == 0) return 0;
    return fread(buffer, 1, count, file->f);
}

size_t dos_write(const void* buffer, size_t count, DosFile* file) {
    if (!file) return 0;
    if (count == 0) return 0;
    if (should_fail(DOS_FAIL_WRITE)) {
        file->failed = failing(1);
        return 0;
    }
    size_t n = fwrite(buffer, 1, count, file->f);
    if (n != count) file->failed = failing(1);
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

int dos_close(DosFile* file) {
    if (!file) return 1;
    int failed = file->failed;
    if (fclose(file->f) != 0) failed = failing(1);
    if (should_fail(DOS_FAIL_CLOSE)) failed = failing(1);
    delete file;
    return failed ? 1 : 0;
}

int dos_replace_file(const char* path, const char* temp_name, const void* bytes, size_t length) {
    static DosReplacement r;
    int result = dos_prepare_replace(&r, path, temp_name, bytes, length);
    if (result != DOS_REPLACE_OK) return result;  // nothing is left to release
    result = dos_finish_replace(&r);
    dos_release_replace(&r);
    return result;
}
