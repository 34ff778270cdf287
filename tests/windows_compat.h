// The few POSIX calls the in-process tests make, for their Windows build
// (included before everything else there; see cmake/windows/build.cmake).
#pragma once

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// A new folder from a template ending in XXXXXX: the template, filled in.
inline char* mkdtemp(char* tmpl) {
    size_t n = strlen(tmpl);
    if (n < 6 || strcmp(tmpl + n - 6, "XXXXXX") != 0) return nullptr;
    static unsigned state = (unsigned)time(nullptr) ^ (unsigned)_getpid() * 2654435761u;
    for (int tries = 0; tries < 1000; tries++) {
        for (size_t i = n - 6; i < n; i++) {
            state = state * 1103515245u + 12345u;
            tmpl[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[(state >> 16) % 36];
        }
        if (_mkdir(tmpl) == 0) return tmpl;
    }
    return nullptr;
}

// The player's own place is XDG_STATE_HOME on Linux and LOCALAPPDATA on
// Windows (each with korvaden in it): a test that names the one names both.
inline int setenv(const char* name, const char* value, int) {
    if (strcmp(name, "XDG_STATE_HOME") == 0) _putenv_s("LOCALAPPDATA", value);
    return _putenv_s(name, value);
}

inline int unsetenv(const char* name) {
    return _putenv_s(name, "");
}

// system() gives the exit code itself.
#ifndef WIFEXITED
#define WIFEXITED(status) ((status) != -1)
#define WEXITSTATUS(status) (status)
#endif
#endif
