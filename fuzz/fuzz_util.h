// What the fuzz targets share: a private working directory, writing the
// fuzzer's bytes as a file there, a one-member archive around them, and a
// small deterministic stream of choices drawn from the input itself (so a
// seed stays the plain file it was made from).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host.h"
#include "platform/platform.h"
#include "resources/archive.h"

inline char fuzz_dir[64];

inline int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

inline void remove_fuzz_dir(void) {
    if (fuzz_dir[0]) nftw(fuzz_dir, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// Once per process: the headless backend (no window, a virtual clock) and a
// fresh directory of our own as the current directory, in memory where the
// machine has that (the saves sync every file they write), removed at exit.
inline void enter_fuzz_dir(void) {
    static bool done = false;
    if (done) return;
    done = true;
    use_headless_backend();
    snprintf(fuzz_dir, sizeof fuzz_dir, "%s", "/dev/shm/korfuzz.XXXXXX");
    if (!mkdtemp(fuzz_dir)) {
        snprintf(fuzz_dir, sizeof fuzz_dir, "%s", "/tmp/korfuzz.XXXXXX");
        if (!mkdtemp(fuzz_dir)) abort();
    }
    if (chdir(fuzz_dir) != 0) abort();
    atexit(remove_fuzz_dir);
}

inline void write_whole_file(const char* name, const uint8_t* data, size_t size) {
    FILE* f = fopen(name, "wb");
    if (!f) abort();
    if (size && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
}

// FUZZ.PAK with one member of that name holding the bytes; the archive is
// left open.
inline void open_one_member_archive(const char* member, const uint8_t* data, size_t size) {
    std::string pak(2 + 21, '\0');
    pak[0] = 1;
    strncpy(&pak[2], member, 12);
    uint32_t offset = 2 + 21, length = (uint32_t)size;
    for (int i = 0; i < 4; i++) {
        pak[2 + 13 + i] = (char)(offset >> 8 * i);
        pak[2 + 17 + i] = (char)(length >> 8 * i);
    }
    pak.append((const char*)data, size);
    write_whole_file("FUZZ.PAK", (const uint8_t*)pak.data(), pak.size());
    if (archive_open("FUZZ.PAK") != 0) abort();
}

// Choices that follow from the input: a hash of it seeds a small generator.
struct Choices {
    uint64_t state;
    Choices(const uint8_t* data, size_t size) : state(1469598103934665603ull) {
        for (size_t i = 0; i < size; i++) state = (state ^ data[i]) * 1099511628211ull;
    }
    uint32_t next(uint32_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return bound ? (uint32_t)(state >> 33) % bound : 0;
    }
};

// Reads every byte given, so that the sanitizers see each read.
inline void touch(const void* bytes, size_t size) {
    static volatile uint8_t sink;
    const uint8_t* p = (const uint8_t*)bytes;
    for (size_t i = 0; i < size; i++) sink = (uint8_t)(sink + p[i]);
}

// Ends the run with a report the fuzzer keeps, when a check fails.
inline void expect(bool holds, const char* what) {
    if (!holds) {
        fprintf(stderr, "fuzz check failed: %s\n", what);
        abort();
    }
}

// A file's bytes back from the disk, for comparing.
inline std::string read_whole_file(const char* name) {
    std::string out;
    FILE* f = fopen(name, "rb");
    if (!f) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    fclose(f);
    return out;
}
