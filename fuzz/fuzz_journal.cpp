// A journal record: read, and every entry it gives checked against the
// rules and the bytes it came from; then put in a save directory among
// files drawn from the input, and recovered: afterwards each game file
// holds what it held, its record's old bytes, or what its temporary held,
// and nothing else is made.
#include <map>

#include "fuzz_util.h"
#include "savegame/journal.h"
#include "savegame/read_marks.h"
#include "savegame/recovery.h"

namespace {

const char* const slot_files[] = {"SAVEINFO.DAT", "SOLDIER.DAT", "BASE.DAT", "CRAFT.DAT", "LIGLOB.DAT"};
const char* const temps[] = {"SAVEINFO.$$$", "SOLDIER.$$$", "BASE.$$$", "CRAFT.$$$", "LIGLOB.$$$", "TEMP01.DAT"};

void check_record(const uint8_t* data, size_t size, const JournalRecord& r) {
    expect(r.count >= 1 && r.count <= JOURNAL_FILES_MAX, "a record names one to five files");
    for (int i = 0; i < r.count; i++) {
        const JournalEntry& e = r.entries[i];
        int file = journal_file_index(e.name);
        expect(file >= 0, "only the slot's own files");
        for (int j = 0; j < i; j++) expect(strcmp(r.entries[j].name, e.name) != 0, "each file once");
        expect(e.way == 1 ? journal_temp_allowed(file, e.temp) == 1 : e.way == 2 && !e.temp[0],
               "its own temporary, or none in place");
        expect(e.old_length <= journal_file_max(file) && e.new_length <= journal_file_max(file), "within bounds");
        expect(e.old_bytes >= data && e.old_bytes + e.old_length <= data + size, "old bytes inside the record");
        expect(digest_bytes(e.old_bytes, e.old_length) == e.old_digest, "old bytes as their digest says");
        if (e.new_bytes) {
            expect(e.new_bytes >= data && e.new_bytes + e.new_length <= data + size, "new bytes inside the record");
            expect(digest_bytes(e.new_bytes, e.new_length) == e.new_digest, "new bytes as their digest says");
        }
        touch(e.old_bytes, e.old_length);
    }
}

std::string slice(const uint8_t* data, size_t size, Choices& c) {
    if (size == 0) return std::string();
    size_t from = c.next((uint32_t)size), length = c.next(200);
    if (from + length > size) length = size - from;
    return std::string((const char*)data + from, length);
}

}  // namespace

namespace {

void read_and_recover(const uint8_t* data, size_t size) {
    JournalRecord record{};
    int16_t parsed = parse_journal(data, size, &record);
    expect(parsed == JOURNAL_READ || parsed == JOURNAL_CUT_OFF || parsed == JOURNAL_DAMAGED, "a known answer");
    expect(parsed != JOURNAL_READ || size <= JOURNAL_SIZE_MAX, "no record beyond the bound");
    if (parsed == JOURNAL_READ) check_record(data, size, record);

    // The slot: the record, and each file and temporary there or not, with
    // bytes from the input, or those the record names.
    if (mkdir("GAME_1", 0700) != 0) abort();
    Choices c(data, size);
    std::map<std::string, std::string> before;
    for (const char* name : slot_files) {
        if (c.next(3) == 0) continue;
        std::string bytes = slice(data, size, c);
        for (int i = 0; parsed == JOURNAL_READ && i < record.count; i++) {
            const JournalEntry& e = record.entries[i];
            if (strcmp(e.name, name) == 0 && c.next(2) == 0)
                bytes.assign((const char*)e.old_bytes, e.old_length);
        }
        before[name] = bytes;
    }
    for (const char* name : temps)
        if (c.next(3) == 0) before[name] = slice(data, size, c);
    for (const auto& [name, bytes] : before)
        write_whole_file(("GAME_1/" + name).c_str(), (const uint8_t*)bytes.data(), bytes.size());
    write_whole_file("GAME_1/KORVADEN.JNL", data, size);

    int16_t outcome = recover_game_dir("GAME_1\\");
    expect(outcome != RECOVERED_BUSY, "the lock is ours");

    for (const char* name : slot_files) {
        std::string path = std::string("GAME_1/") + name;
        struct stat st;
        bool there = stat(path.c_str(), &st) == 0;
        std::string now = there ? read_whole_file(path.c_str()) : std::string();
        bool was_there = before.count(name) > 0;
        if (there == was_there && (!there || now == before[name])) continue;
        // Changed: only by a record read whole, to its old bytes, its new
        // ones from a temporary, or removed when it had not been there.
        expect(parsed == JOURNAL_READ, "no file changed by a record not read whole");
        bool allowed = false;
        for (int i = 0; i < record.count; i++) {
            const JournalEntry& e = record.entries[i];
            if (strcmp(e.name, name) != 0) continue;
            if (!there) allowed = !e.existed;
            else if (e.existed && now == std::string((const char*)e.old_bytes, e.old_length)) allowed = true;
            else if (e.way == 1 && before.count(e.temp) && now == before[e.temp] &&
                     digest_bytes((const uint8_t*)now.data(), now.size()) == e.new_digest)
                allowed = true;
        }
        expect(allowed, "a changed file holds its old bytes or its whole temporary");
    }
    // Nothing but the slot's files, our temporaries and a record kept aside.
    DosDirEntry entries[32];
    int n = dos_list_dir("GAME_1", entries, 32);
    for (int i = 0; i < n && i < 32; i++) {
        std::string name = entries[i].name;
        bool ours = name == "KORVADEN.JNL" || name == "KORVADEN.$JN" || name == "RECOVER.$$$" ||
                    (name.size() == 12 && name.rfind("KORVADEN.J", 0) == 0);
        for (const char* f : slot_files) ours = ours || name == f;
        for (const char* t : temps) ours = ours || name == t;
        expect(ours, "no other file made");
        unlink(("GAME_1/" + name).c_str());
    }
    if (rmdir("GAME_1") != 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enter_fuzz_dir();
    static bool state_set = false;
    if (!state_set) {
        // The player's own place inside the fuzz directory, never made.
        std::string state = std::string(fuzz_dir) + "/state";
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        state_set = true;
    }
    read_and_recover(data, size);
    // The same bytes with their length and digest made right, so that what
    // lies behind the digest is reached too.
    if (size >= JOURNAL_HEAD + 8 && size <= JOURNAL_SIZE_MAX) {
        std::string sealed((const char*)data, size);
        uint8_t* b = (uint8_t*)sealed.data();
        for (int i = 0; i < 4; i++) b[8 + i] = (uint8_t)(size >> 8 * i);
        uint64_t d = digest_bytes(b, size - 8);
        for (int i = 0; i < 8; i++) b[size - 8 + i] = (uint8_t)(d >> 8 * i);
        read_and_recover(b, size);
    }
    return 0;
}
