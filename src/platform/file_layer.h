// Inside the host layer: the steps that the shared file code (file_layer.cpp,
// file_replace.cpp) takes through the primitives of host_files.h, each with
// its test seams (file_seams.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host_files.h"

// The pieces of a walk along a path that Linux and the browser share: two
// code page 437 names alike without regard to case; a path's components
// (either separator, "." and empty ones left out); a name within a
// directory's path ("." the directory a relative path starts from).
bool same_name_folded(const char* a, const char* b);
std::vector<std::string> path_components(const char* path);
std::string path_joined(const std::string& dir, const std::string& name);

// Syncs an open file; path names it in the test log. 0 ok.
int sync_handle(HostHandle h, const std::string& path);
// Syncs a directory's entries (nothing to do where the system has no such
// sync); 0 ok.
int sync_place(DosPlace* place);
// Closes; 0 when the close reported no failure.
int close_handle(HostHandle h);
// Writes length bytes at offset `at`; 0 when all of them were written.
int write_all(HostHandle h, const uint8_t* bytes, size_t length, uint64_t at);
// Reads the whole open file, at most max_length bytes, into a new buffer
// (malloc'd): DOS_PEEK_READ, DOS_PEEK_UNREADABLE or DOS_PEEK_TOO_LONG.
int read_whole(HostHandle h, size_t max_length, uint8_t** bytes, size_t* length);
// Removes a file of ours (a kill may come first); errno kept as it was.
void remove_ours(DosPlace* place, const std::string& name);
// Makes the directory and every missing one above it with these
// permission bits; 0 it is there.
int make_dirs(const char* path, unsigned mode);

// A path's directory and last name, opened; released with the object.
struct Opened {
    DosPlace* place = nullptr;
    std::string name;
    explicit Opened(const char* path);
    ~Opened();
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    bool ok() const { return place != nullptr; }
    // What the name is (no link followed); HOST_OTHER when it cannot be told.
    HostKind kind();
};
