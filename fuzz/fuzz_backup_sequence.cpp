// A backup's BACKUP.SEQ: read within its bounds, and a value read is the
// one written back for it.
#include "fuzz_util.h"
#include "savegame/backups.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int64_t n = parse_backup_sequence(data, size);
    expect(n >= 0 && n <= 999999999999999999ll, "within the digits");
    if (n > 0) {
        // As the sequence is written, and without its line end.
        char text[32];
        int length = snprintf(text, sizeof text, "%lld\r\n", (long long)n);
        expect(parse_backup_sequence((const uint8_t*)text, (size_t)length) == n, "written as read");
        expect(parse_backup_sequence((const uint8_t*)text, (size_t)length - 2) == n, "read without its line end");
    }
    return 0;
}
