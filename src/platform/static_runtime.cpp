// Only in the released Linux program, which links the C++ runtime
// statically: GCC 12's libstdc++.a, built against glibc 2.36, names
// arc4random (for std::random_device, which this program never makes),
// and glibc has it only from 2.36 on. This one, over getrandom (glibc
// 2.25), keeps the program's need at the glibc of its other calls.
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include <sys/random.h>

// Hidden: the libraries the program loads keep glibc's own.
extern "C" __attribute__((visibility("hidden"))) uint32_t arc4random(void) {
    uint32_t value;
    for (;;) {
        ssize_t n = getrandom(&value, sizeof value, 0);
        if (n == (ssize_t)sizeof value) return value;
        // As glibc's own: a system without randomness is no place to go on.
        if (n >= 0 || errno != EINTR) abort();
    }
}
