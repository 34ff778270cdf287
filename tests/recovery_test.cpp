// The journal of a save and the recovery that reads it: what a record may
// name and how it is put on the disk, then a table of records against
// recovery (whole, cut off, damaged, hand-made, stale, too long, not a file
// at all) and the start-up pass over every slot.
#include <gtest/gtest.h>

#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "platform/testing.h"
#include "savegame/journal.h"
#include "savegame/lock.h"
#include "savegame/own_place.h"
#include "savegame/read_marks.h"
#include "savegame/recovery.h"
#include "savegame_test_util.h"

namespace {

using namespace savegame_test;

const char game_dir[] = "GAME_1\\";

// One file of a record as a test writes it: the replacement's fields that
// the journal takes.
struct Change {
    const char* name;
    const char* temp;  // "" for a rewrite in place
    Bytes old_bytes;   // empty with existed false: the file was not there
    Bytes new_bytes;
    bool existed = true;
};

class Journal : public SaveDirWithMessages {
protected:
    const fs::path game = "GAME_1";
    const fs::path record = game / "KORVADEN.JNL";

    void SetUp() override {
        SaveDirWithMessages::SetUp();
        fs::create_directories(game);
    }

    // Writes the record of changes through write_journal. Its result.
    int16_t write(std::vector<Change>& changes) {
        std::vector<DosReplacement> r(changes.size());
        std::vector<JournalFile> files;
        for (size_t i = 0; i < changes.size(); i++) {
            Change& c = changes[i];
            r[i] = DosReplacement{};
            r[i].way = c.temp[0] ? 1 : 2;
            r[i].existed = c.existed ? 1 : 0;
            r[i].old_bytes = c.old_bytes.data();
            r[i].old_length = c.old_bytes.size();
            r[i].new_bytes = c.new_bytes.data();
            r[i].new_length = c.new_bytes.size();
            files.push_back(JournalFile{c.name, c.temp, &r[i]});
        }
        return write_journal(game_dir, files.data(), (int)files.size());
    }

    // The bytes of the record of changes (written, read, and removed again).
    Bytes record_of(std::vector<Change> changes) {
        EXPECT_EQ(write(changes), JOURNAL_WRITTEN);
        Bytes bytes = read_file(record);
        fs::remove(record);
        return bytes;
    }
};

// The digest at the end made right again after a change by hand.
void seal(Bytes& record) {
    uint64_t d = digest_bytes(record.data(), record.size() - 8);
    for (int i = 0; i < 8; i++) record[record.size() - 8 + i] = (uint8_t)(d >> 8 * i);
}

// --- the journal -----------------------------------------------------------

TEST_F(Journal, NamesOnlyTheSlotsOwnFilesWithinTheirBounds) {
    const Bytes a = varied_bytes(100, 1), b = varied_bytes(100, 2);
    struct Case {
        const char* what;
        std::vector<Change> changes;
    };
    std::vector<Case> cases = {
        {"a file of another kind", {{"KORVADEN.CFG", "KORVADEN.$$$", a, b}}},
        {"a path out of the slot", {{"..\\SOLDIER.DAT", "SOLDIER.$$$", a, b}}},
        {"another file's temporary", {{"SOLDIER.DAT", "BASE.$$$", a, b}}},
        {"a temporary with a path", {{"SOLDIER.DAT", "..\\SOLDIER.$$$", a, b}}},
        {"one file twice", {{"BASE.DAT", "BASE.$$$", a, b}, {"BASE.DAT", "BASE.$$$", b, a}}},
        {"new contents too long", {{"BASE.DAT", "BASE.$$$", a, varied_bytes(JOURNAL_BASE_MAX + 1, 3)}}},
        {"old contents too long", {{"SAVEINFO.DAT", "", varied_bytes(JOURNAL_SAVEINFO_MAX + 1, 3), a}}},
        {"no file at all", {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(write(c.changes), JOURNAL_REFUSED);
        EXPECT_TRUE(names_in(game).empty());
    }
    // The funds' temporary and the restore's are both LIGLOB.DAT's.
    std::vector<Change> funds = {{"LIGLOB.DAT", "TEMP01.DAT", a, b}};
    EXPECT_EQ(write(funds), JOURNAL_WRITTEN);
    remove_journal(game_dir);
    std::vector<Change> restore = {{"LIGLOB.DAT", "LIGLOB.$$$", a, b}};
    EXPECT_EQ(write(restore), JOURNAL_WRITTEN);
    remove_journal(game_dir);
    EXPECT_TRUE(names_in(game).empty());
}

TEST_F(Journal, IsPutInPlaceThroughItsTemporaryAndNeverOverAPendingOne) {
    std::vector<Change> first = {{"SOLDIER.DAT", "", varied_bytes(300, 1), varied_bytes(300, 2)}};
    dos_clear_events();
    ASSERT_EQ(write(first), JOURNAL_WRITTEN);
#ifndef _WIN32  // Windows writes the rename through: no folder to sync
    // Synced whole under its temporary name, renamed, and the directory
    // synced: only a whole record ever has the journal's name.
    std::vector<std::string> seen;
    for (int i = 0; i < dos_event_count(); i++) seen.push_back(fs::path(dos_event(i)->path).filename().string());
    EXPECT_EQ(seen, (std::vector<std::string>{"KORVADEN.$JN", "KORVADEN.$JN", "GAME_1"}));
#endif
    EXPECT_EQ(names_in(game), std::set<std::string>{"KORVADEN.JNL"});
    EXPECT_EQ(journal_pending(game_dir), 1);

    const Bytes written = read_file(record);
    std::vector<Change> second = {{"BASE.DAT", "BASE.$$$", varied_bytes(30, 3), varied_bytes(30, 4)}};
    EXPECT_EQ(write(second), JOURNAL_PENDING);
    EXPECT_EQ(read_file(record), written);

    remove_journal(game_dir);
    EXPECT_EQ(journal_pending(game_dir), 0);
    EXPECT_EQ(write(second), JOURNAL_WRITTEN);
}

TEST_F(Journal, ReadsBackWhatWasWrittenAndNothingCutOrChanged) {
    const Bytes old_soldiers = varied_bytes(200, 1), new_soldiers = varied_bytes(150, 2);
    const Bytes new_liglob = varied_bytes(40, 3);
    const Bytes bytes = record_of({{"SOLDIER.DAT", "", old_soldiers, new_soldiers},
                                   {"LIGLOB.DAT", "LIGLOB.$$$", {}, new_liglob, false}});
    ASSERT_LE(bytes.size(), (size_t)JOURNAL_SIZE_MAX);
    JournalRecord r{};
    ASSERT_EQ(parse_journal(bytes.data(), bytes.size(), &r), JOURNAL_READ);
    ASSERT_EQ(r.count, 2);
    const JournalEntry& s = r.entries[0];
    EXPECT_STREQ(s.name, "SOLDIER.DAT");
    EXPECT_STREQ(s.temp, "");
    EXPECT_EQ(s.way, 2);
    EXPECT_EQ(Bytes(s.old_bytes, s.old_bytes + s.old_length), old_soldiers);
    // In place, the new bytes too: what a rewrite cut short is a mix of.
    ASSERT_NE(s.new_bytes, nullptr);
    EXPECT_EQ(Bytes(s.new_bytes, s.new_bytes + s.new_length), new_soldiers);
    const JournalEntry& l = r.entries[1];
    EXPECT_STREQ(l.temp, "LIGLOB.$$$");
    EXPECT_EQ(l.existed, 0);
    EXPECT_EQ(l.old_length, 0u);
    EXPECT_EQ(l.new_bytes, nullptr);
    EXPECT_EQ(l.new_length, new_liglob.size());
    EXPECT_EQ(l.new_digest, digest_bytes(new_liglob.data(), new_liglob.size()));

    for (size_t n = 0; n < bytes.size(); n++) {
        EXPECT_EQ(parse_journal(bytes.data(), n, &r), JOURNAL_CUT_OFF) << "cut at " << n;
        Bytes flipped = bytes;
        flipped[n] ^= 0x10;
        int16_t parsed = parse_journal(flipped.data(), flipped.size(), &r);
        // A flip in the length makes the record look cut off, or damaged.
        if (n >= 8 && n < 12) EXPECT_NE(parsed, JOURNAL_READ) << "flipped at " << n;
        else EXPECT_EQ(parsed, JOURNAL_DAMAGED) << "flipped at " << n;
    }
    Bytes longer = bytes;
    longer.push_back(0);
    EXPECT_EQ(parse_journal(longer.data(), longer.size(), &r), JOURNAL_DAMAGED);
}

TEST_F(Journal, HandMadeRecordsOutsideTheRulesAreNotRead) {
    const Bytes whole = record_of({{"BASE.DAT", "BASE.$$$", varied_bytes(50, 1), varied_bytes(50, 2)}});
    // Offsets in the first entry: its name, its temporary, its way.
    const size_t name = JOURNAL_HEAD, temp = JOURNAL_HEAD + JOURNAL_NAME_FIELD, way = temp + JOURNAL_NAME_FIELD;
    struct Case {
        const char* what;
        size_t at;
        const char* text;  // written there, NUL-padded to its field
        int byte;          // or this byte, when text is null
    };
    const Case cases[] = {
        {"a name outside the slot's files", name, "KORVADEN.CFG", 0},
        {"a path in the name", name, "..\\BASE.DAT", 0},
        {"a temporary of another file", temp, "CRAFT.$$$", 0},
        {"a temporary with a path", temp, "C:\\BASE.$$$", 0},
        {"no temporary by the temporary's way", temp, "", 0},
        {"an unknown way", way, nullptr, 3},
        {"a name not padded with NULs", name + 10, nullptr, 'X'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = whole;
        if (c.text) {
            for (int i = 0; i < JOURNAL_NAME_FIELD; i++) b[c.at + i] = 0;
            memcpy(&b[c.at], c.text, strlen(c.text));
        } else {
            b[c.at] = (uint8_t)c.byte;
        }
        seal(b);
        JournalRecord r{};
        EXPECT_EQ(parse_journal(b.data(), b.size(), &r), JOURNAL_DAMAGED);
    }
}

TEST_F(Journal, GoesToTheOwnPlaceOnlyWhenThatIsThePlayersAlone) {
    char place[JOURNAL_PATH_SIZE], path[JOURNAL_PATH_SIZE];
    ASSERT_TRUE(form_journal_path(game_dir, 1, JOURNAL_RECORD, true, path, sizeof path));
    ASSERT_EQ(form_own_place(place, sizeof place), 0);
    EXPECT_EQ(std::string(path), std::string(place) + "\\GAME_1.JNL");
    write_file(std::string(place) + "/GAME_1.JNL", varied_bytes(10, 1));
    EXPECT_EQ(journal_pending(game_dir), 1);
#ifndef _WIN32
    // Open to others: neither used nor looked at.
    ASSERT_EQ(chmod(place, 0777), 0);
    EXPECT_FALSE(form_journal_path(game_dir, 1, JOURNAL_RECORD, true, path, sizeof path));
    EXPECT_EQ(journal_pending(game_dir), 0);
    EXPECT_EQ(recover_game_dir(game_dir), RECOVERED_NOTHING);
    EXPECT_TRUE(fs::exists(std::string(place) + "/GAME_1.JNL"));
    ASSERT_EQ(chmod(place, 0700), 0);
#endif
}

// --- recovery ----------------------------------------------------------------

// What a slot holds: its files and our temporaries, by name.
class Recovery : public Journal {
protected:
    Files files() {
        Files held;
        for (const auto& e : fs::directory_iterator(game))
            if (fs::is_regular_file(e.symlink_status())) held[e.path().filename().string()] = read_file(e.path());
        return held;
    }
    void lay_out(const Files& held) {
        fs::remove_all(game);
        fs::create_directories(game);
        for (const auto& [name, bytes] : held) write_file(game / name, bytes);
    }
    // recover_game_dir, and the console text of its first note.
    int16_t recover(std::string* told = nullptr) {
        int16_t outcome = recover_game_dir(game_dir);
        int count = 0;
        const RecoveryNote* notes = recovery_notes(&count);
        char text[1024] = "";
        if (count > 0) format_recovery_note(text, sizeof text, 1, &notes[0]);
        if (told) *told = text;
        return outcome;
    }
    std::string message(int16_t number, const std::vector<std::string>& args) {
        std::vector<const char*> texts;
        for (const std::string& a : args) texts.push_back(a.c_str());
        char text[1024];
        format_message_texts(text, sizeof text, number, texts.data(), (int)texts.size());
        return text;
    }
};

// A paired save of BASE.DAT and CRAFT.DAT and a rewrite of SOLDIER.DAT in
// place, left at each moment a kill or the game may leave them.
TEST_F(Recovery, ActsOnlyWhenEveryFileIsRecognised) {
    const Bytes b0 = varied_bytes(120, 1), b1 = varied_bytes(130, 2), c0 = varied_bytes(90, 3),
                c1 = varied_bytes(90, 4), game_saved = varied_bytes(125, 5);
    const Bytes pair = record_of({{"BASE.DAT", "BASE.$$$", b0, b1}, {"CRAFT.DAT", "CRAFT.$$$", c0, c1}});
    const Bytes s0 = varied_bytes(200, 6), s1 = varied_bytes(160, 7);
    const Bytes in_place = record_of({{"SOLDIER.DAT", "", s0, s1}});
    // A rewrite cut short: the new bytes written over the start, or all of
    // them but not yet cut to their length.
    Bytes half = s0;
    std::copy(s1.begin(), s1.begin() + 80, half.begin());
    Bytes uncut = s0;
    std::copy(s1.begin(), s1.end(), uncut.begin());
    Bytes game_soldiers = s0;
    game_soldiers[10] ^= 0xFF;  // neither old, nor new, nor a mix of the two

    struct Case {
        const char* what;
        Bytes journal;
        Files before;
        int16_t outcome;
        Files after;           // the slot afterwards (the journal and kept records aside)
        const char* neither;   // the file named as holding neither
    };
    const std::vector<Case> cases = {
        {"both temporaries whole", pair, {{"BASE.DAT", b0}, {"CRAFT.DAT", c0}, {"BASE.$$$", b1}, {"CRAFT.$$$", c1}},
         RECOVERED_FINISHED, {{"BASE.DAT", b1}, {"CRAFT.DAT", c1}}, nullptr},
        {"killed between the renames", pair, {{"BASE.DAT", b1}, {"CRAFT.DAT", c0}, {"CRAFT.$$$", c1}},
         RECOVERED_FINISHED, {{"BASE.DAT", b1}, {"CRAFT.DAT", c1}}, nullptr},
        {"the old file swapped out still at the temporary's name", pair,
         {{"BASE.DAT", b1}, {"BASE.$$$", b0}, {"CRAFT.DAT", c1}, {"CRAFT.$$$", c0}}, RECOVERED_FINISHED,
         {{"BASE.DAT", b1}, {"CRAFT.DAT", c1}}, nullptr},
        {"one new, the other's temporary gone", pair, {{"BASE.DAT", b1}, {"CRAFT.DAT", c0}}, RECOVERED_UNDONE,
         {{"BASE.DAT", b0}, {"CRAFT.DAT", c0}}, nullptr},
        {"a temporary not whole", pair, {{"BASE.DAT", b0}, {"CRAFT.DAT", c0}, {"BASE.$$$", b1}, {"CRAFT.$$$", {1, 2}}},
         RECOVERED_UNCHANGED, {{"BASE.DAT", b0}, {"CRAFT.DAT", c0}}, nullptr},
        {"nothing had changed", pair, {{"BASE.DAT", b0}, {"CRAFT.DAT", c0}}, RECOVERED_UNCHANGED,
         {{"BASE.DAT", b0}, {"CRAFT.DAT", c0}}, nullptr},
        {"the game saved BASE.DAT since", pair,
         {{"BASE.DAT", game_saved}, {"CRAFT.DAT", c0}, {"CRAFT.$$$", c1}}, RECOVERED_STALE,
         {{"BASE.DAT", game_saved}, {"CRAFT.DAT", c0}}, "BASE.DAT"},
        {"the game saved CRAFT.DAT after our BASE.DAT", pair, {{"BASE.DAT", b1}, {"CRAFT.DAT", game_saved}},
         RECOVERED_STALE, {{"BASE.DAT", b1}, {"CRAFT.DAT", game_saved}}, "CRAFT.DAT"},
        {"CRAFT.DAT gone", pair, {{"BASE.DAT", b1}, {"CRAFT.$$$", c1}}, RECOVERED_STALE, {{"BASE.DAT", b1}},
         "CRAFT.DAT"},
        {"in place, done", in_place, {{"SOLDIER.DAT", s1}}, RECOVERED_FINISHED, {{"SOLDIER.DAT", s1}}, nullptr},
        {"in place, half written", in_place, {{"SOLDIER.DAT", half}}, RECOVERED_UNDONE, {{"SOLDIER.DAT", s0}},
         nullptr},
        {"in place, written but not cut", in_place, {{"SOLDIER.DAT", uncut}}, RECOVERED_UNDONE,
         {{"SOLDIER.DAT", s0}}, nullptr},
        {"in place, not begun", in_place, {{"SOLDIER.DAT", s0}}, RECOVERED_UNCHANGED, {{"SOLDIER.DAT", s0}}, nullptr},
        {"in place, the game saved since", in_place, {{"SOLDIER.DAT", game_soldiers}}, RECOVERED_STALE,
         {{"SOLDIER.DAT", game_soldiers}}, "SOLDIER.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files before = c.before;
        before["KORVADEN.JNL"] = c.journal;
        lay_out(before);
        std::string told;
        EXPECT_EQ(recover(&told), c.outcome);
        Files after = files();
        if (c.neither) {
            // Nothing changed but the record, kept aside; the console says
            // which file is no longer ours.
            EXPECT_EQ(after["KORVADEN.J01"], c.journal);
            after.erase("KORVADEN.J01");
            EXPECT_EQ(told, message(520, {"1", c.neither, "GAME_1\\KORVADEN.J01"}));
            EXPECT_EQ(journal_pending(game_dir), 0);
        }
        EXPECT_EQ(after, c.after);
        // Once done, the next start finds nothing to do.
        EXPECT_EQ(recover(), RECOVERED_NOTHING);
    }
}

// A restore of every file, one of which was not there before it.
TEST_F(Recovery, ARestoreGoesBackWithTheFileItMadeRemoved) {
    const Bytes i0 = varied_bytes(100, 1), s0 = varied_bytes(300, 2), s1 = varied_bytes(310, 3),
                l1 = varied_bytes(60, 4);
    const Bytes journal = record_of({{"SAVEINFO.DAT", "SAVEINFO.$$$", i0, i0},
                                     {"SOLDIER.DAT", "SOLDIER.$$$", s0, s1},
                                     {"LIGLOB.DAT", "LIGLOB.$$$", {}, l1, false}});
    // Killed after LIGLOB.DAT was put in place, SOLDIER.DAT's temporary lost.
    lay_out({{"KORVADEN.JNL", journal}, {"SAVEINFO.DAT", i0}, {"SOLDIER.DAT", s0}, {"LIGLOB.DAT", l1}});
    EXPECT_EQ(recover(), RECOVERED_UNDONE);
    EXPECT_EQ(files(), (Files{{"SAVEINFO.DAT", i0}, {"SOLDIER.DAT", s0}}));
    // With every temporary whole it goes forward instead.
    lay_out({{"KORVADEN.JNL", journal}, {"SAVEINFO.DAT", i0}, {"SOLDIER.DAT", s0}, {"SOLDIER.$$$", s1},
             {"LIGLOB.$$$", l1}});
    EXPECT_EQ(recover(), RECOVERED_FINISHED);
    EXPECT_EQ(files(), (Files{{"SAVEINFO.DAT", i0}, {"SOLDIER.DAT", s1}, {"LIGLOB.DAT", l1}}));
}

// A step of recovery that fails keeps the record and the temporaries it
// needs; the next start ends the work, and says so.
TEST_F(Recovery, AFailedStepKeepsTheRecordForTheNextStart) {
    const Bytes b0 = varied_bytes(40, 1), b1 = varied_bytes(40, 2), c0 = varied_bytes(30, 3), c1 = varied_bytes(30, 4);
    const Bytes journal = record_of({{"BASE.DAT", "BASE.$$$", b0, b1}, {"CRAFT.DAT", "CRAFT.$$$", c0, c1}});
    const Files cut = {{"KORVADEN.JNL", journal}, {"BASE.DAT", b0}, {"CRAFT.DAT", c0}, {"BASE.$$$", b1},
                       {"CRAFT.$$$", c1}};
    for (int n = 1; n <= 2; n++) {
        SCOPED_TRACE("rename " + std::to_string(n) + " fails");
        lay_out(cut);
        dos_inject_failure(DOS_FAIL_RENAME, n);
        std::string told;
        EXPECT_EQ(recover(&told), RECOVERED_FAILED);
        dos_clear_failures();
        EXPECT_EQ(told, message(527, {"1", n == 1 ? "BASE.DAT" : "CRAFT.DAT"}));
        EXPECT_EQ(files().count("KORVADEN.JNL"), 1u);
        EXPECT_EQ(files().count("CRAFT.$$$"), 1u);
        EXPECT_EQ(journal_pending(game_dir), 1);
        EXPECT_EQ(recover(&told), RECOVERED_FINISHED);
        EXPECT_EQ(told, message(488, {"1"}));
        EXPECT_EQ(files(), (Files{{"BASE.DAT", b1}, {"CRAFT.DAT", c1}}));
    }
}

TEST_F(Recovery, ARecordCutOffOrDamagedChangesNoFile) {
    const Bytes b0 = varied_bytes(40, 1), b1 = varied_bytes(40, 2), c0 = varied_bytes(30, 3), c1 = varied_bytes(30, 4);
    const Bytes journal = record_of({{"BASE.DAT", "BASE.$$$", b0, b1}, {"CRAFT.DAT", "CRAFT.$$$", c0, c1}});
    // The slot as a kill between the renames leaves it: a whole record would
    // complete it.
    // The record is put in place whole: one cut short since is damage, and
    // the temporary it names stays, so that the pair can be finished by hand.
    const Files slot = {{"BASE.DAT", b1}, {"CRAFT.DAT", c0}, {"CRAFT.$$$", c1}};
    for (size_t n = 0; n < 2 * journal.size(); n++) {
        const bool cut = n < journal.size();
        const size_t at = cut ? n : n - journal.size();
        SCOPED_TRACE((cut ? "cut at " : "flipped at ") + std::to_string(at));
        Files before = slot;
        before["KORVADEN.JNL"] = cut ? Bytes(journal.begin(), journal.begin() + (long)at) : journal;
        if (!cut) before["KORVADEN.JNL"][at] ^= 0x01;
        lay_out(before);
        std::string told;
        EXPECT_EQ(recover(&told), RECOVERED_DAMAGED);
        Files after = files();
        // Kept aside for the player, and said so.
        EXPECT_EQ(after["KORVADEN.J01"], before["KORVADEN.JNL"]);
        after.erase("KORVADEN.J01");
        EXPECT_EQ(told, message(524, {"1", "GAME_1\\KORVADEN.J01"}));
        EXPECT_EQ(after, slot);
        // Nor does a later start take the temporary while that record is
        // kept; saves go on.
        EXPECT_EQ(recover(), RECOVERED_NOTHING);
        EXPECT_EQ(files().count("CRAFT.$$$"), 1u);
        EXPECT_EQ(journal_pending(game_dir), 0);
        if (HasFailure()) return;
    }
    // A record never put in place (its temporary) changed nothing: it goes.
    lay_out({{"KORVADEN.$JN", Bytes(journal.begin(), journal.begin() + 30)}, {"BASE.DAT", b0}, {"BASE.$$$", b1}});
    std::string told;
    EXPECT_EQ(recover(&told), RECOVERED_CUT_OFF);
    EXPECT_EQ(told, message(522, {"1"}));
    EXPECT_EQ(files(), (Files{{"BASE.DAT", b0}}));
}

TEST_F(Recovery, AHandMadeRecordWithAValidDigestProvesNothing) {
    const Bytes b0 = varied_bytes(40, 1), b1 = varied_bytes(40, 2), junk = varied_bytes(40, 9);
    // Names that are not the slot's: refused whole, whatever its digest.
    Bytes foreign = record_of({{"BASE.DAT", "BASE.$$$", b0, b1}});
    memcpy(&foreign[JOURNAL_HEAD], "KORVADEN.CFG", 13);
    seal(foreign);
    lay_out({{"KORVADEN.JNL", foreign}, {"BASE.DAT", b0}, {"BASE.$$$", b1}});
    EXPECT_EQ(recover(), RECOVERED_DAMAGED);
    EXPECT_EQ(files(), (Files{{"BASE.DAT", b0}, {"BASE.$$$", b1}, {"KORVADEN.J01", foreign}}));

    // Digests of contents that no file holds: nothing is recognised, nothing
    // is written, however sound the record.
    const Bytes claims = record_of({{"BASE.DAT", "BASE.$$$", junk, b1}});
    lay_out({{"KORVADEN.JNL", claims}, {"BASE.DAT", b0}, {"BASE.$$$", varied_bytes(40, 8)}});
    EXPECT_EQ(recover(), RECOVERED_STALE);
    EXPECT_EQ(read_file(game / "BASE.DAT"), b0);
}

#ifndef _WIN32
// A record that another user may have put there (a shared folder where
// anybody may make files) is not read, changes nothing, and stays for the
// player; it pends nothing: the next save's record goes to the own place.
TEST_F(Recovery, ARecordAnotherUserMayHavePutThereIsNotRead) {
    const Bytes b0 = varied_bytes(40, 1), b1 = varied_bytes(40, 2);
    const Bytes journal = record_of({{"BASE.DAT", "BASE.$$$", b0, b1}});
    const fs::path outside = dir / "outside.jnl";
    struct Case {
        const char* what;
        bool needs_root;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"another user's", true, [&] { ASSERT_EQ(chown(record.c_str(), 65534, 65534), 0); }},
        {"others may write it", false, [&] { fs::permissions(record, fs::perms(0646)); }},
        {"its group may write it", false, [&] { fs::permissions(record, fs::perms(0664)); }},
        {"a second name outside", false, [&] { fs::create_hard_link(record, outside); }},
    };
    const Files slot = {{"KORVADEN.JNL", journal}, {"BASE.DAT", b0}, {"BASE.$$$", b1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && geteuid() != 0) continue;
        lay_out(slot);
        fs::remove(outside);
        c.make();
        std::string told;
        EXPECT_EQ(recover(&told), RECOVERED_FOREIGN);
        EXPECT_EQ(told, message(496, {"1", "GAME_1\\KORVADEN.JNL"}));
        EXPECT_EQ(files(), slot);
        EXPECT_EQ(journal_pending(game_dir), 0);
        // A save's own record goes beside it into the own place, and only
        // that one is removed after the save.
        std::vector<Change> save = {{"BASE.DAT", "BASE.$$$", b0, varied_bytes(40, 3)}};
        EXPECT_EQ(write(save), JOURNAL_WRITTEN);
        char own[JOURNAL_PATH_SIZE];
        ASSERT_TRUE(form_journal_path(game_dir, 1, JOURNAL_RECORD, false, own, sizeof own));
        EXPECT_EQ(journal_pending(game_dir), 1);
        remove_journal(game_dir);
        EXPECT_EQ(journal_pending(game_dir), 0);
        EXPECT_FALSE(dos_name_taken(own));
        EXPECT_EQ(read_file(record), journal);
    }
    // A record of our own is written for us alone.
    lay_out({});
    std::vector<Change> save = {{"BASE.DAT", "BASE.$$$", b0, b1}};
    ASSERT_EQ(write(save), JOURNAL_WRITTEN);
    EXPECT_EQ(fs::status(record).permissions() & fs::perms(0077), fs::perms::none);
}

// A temporary file is renamed into place only when it is one of ours, and
// a file with other names is rewritten back in place only when it is.
TEST_F(Recovery, OnlyFilesOfOursAreRenamedOrWrittenBack) {
    const Bytes b0 = varied_bytes(40, 1), b1 = varied_bytes(40, 2), s0 = varied_bytes(200, 6),
                s1 = varied_bytes(160, 7);
    const Bytes pair = record_of({{"BASE.DAT", "BASE.$$$", b0, b1}});
    const Bytes in_place = record_of({{"SOLDIER.DAT", "", s0, s1}});
    Bytes half = s0;
    std::copy(s1.begin(), s1.begin() + 80, half.begin());
    const fs::path outside = dir / "outside";
    const bool root = geteuid() == 0;
    struct Case {
        const char* what;
        bool needs_root;
        Files before;
        std::function<void()> make;
        int16_t outcome;
        Files after;
        Bytes outside_after;  // empty: no outside file
    };
    const Case cases[] = {
        {"a temporary with a second name", false, {{"KORVADEN.JNL", pair}, {"BASE.DAT", b0}, {"BASE.$$$", b1}},
         [&] { fs::create_hard_link(game / "BASE.$$$", outside); }, RECOVERED_UNCHANGED, {{"BASE.DAT", b0}}, b1},
        {"a temporary of another user's", true, {{"KORVADEN.JNL", pair}, {"BASE.DAT", b0}, {"BASE.$$$", b1}},
         [&] { ASSERT_EQ(chown((game / "BASE.$$$").c_str(), 65534, 65534), 0); }, RECOVERED_UNCHANGED,
         {{"BASE.DAT", b0}}, {}},
        {"a temporary given the file's owner, as root does", true,
         {{"KORVADEN.JNL", pair}, {"BASE.DAT", b0}, {"BASE.$$$", b1}},
         [&] {
             ASSERT_EQ(chown((game / "BASE.DAT").c_str(), 65534, 65534), 0);
             ASSERT_EQ(chown((game / "BASE.$$$").c_str(), 65534, 65534), 0);
         },
         RECOVERED_FINISHED, {{"BASE.DAT", b1}}, {}},
        {"another user's file with a second name", true, {{"KORVADEN.JNL", in_place}, {"SOLDIER.DAT", half}},
         [&] {
             fs::create_hard_link(game / "SOLDIER.DAT", outside);
             ASSERT_EQ(chown(outside.c_str(), 65534, 65534), 0);
         },
         RECOVERED_FAILED, {{"KORVADEN.JNL", in_place}, {"SOLDIER.DAT", half}}, half},
        {"our own file with a second name", false, {{"KORVADEN.JNL", in_place}, {"SOLDIER.DAT", half}},
         [&] { fs::create_hard_link(game / "SOLDIER.DAT", outside); }, RECOVERED_UNDONE, {{"SOLDIER.DAT", s0}}, s0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && !root) continue;
        lay_out(c.before);
        fs::remove(outside);
        c.make();
        EXPECT_EQ(recover(), c.outcome);
        EXPECT_EQ(files(), c.after);
        if (c.outside_after.empty()) continue;
        EXPECT_EQ(read_file(outside), c.outside_after);
    }
}
#endif

TEST_F(Recovery, ARecordTooLongIsNotReadWhole) {
    const Bytes b0 = varied_bytes(40, 1);
    lay_out({{"BASE.DAT", b0}});
    {
        std::ofstream out(record, std::ios::binary);
        out << "KORJNL02";
    }
    fs::resize_file(record, (uintmax_t)JOURNAL_SIZE_MAX + 1);
    EXPECT_EQ(recover(), RECOVERED_DAMAGED);
    EXPECT_FALSE(fs::exists(record));
    EXPECT_EQ(fs::file_size(game / "KORVADEN.J01"), (uintmax_t)JOURNAL_SIZE_MAX + 1);
    fs::remove(game / "KORVADEN.J01");
#ifndef _WIN32
    // Three gigabytes, sparse: looked at, never read.
    {
        std::ofstream out(record, std::ios::binary);
        out << "KORJNL02";
    }
    fs::resize_file(record, (uintmax_t)3 << 30);
    EXPECT_EQ(recover(), RECOVERED_DAMAGED);
    fs::remove(game / "KORVADEN.J01");
#endif
    EXPECT_EQ(files(), (Files{{"BASE.DAT", b0}}));
}

TEST_F(Recovery, AFolderWhereTheRecordGoesIsLeftAlone) {
    const Bytes b0 = varied_bytes(40, 1);
    lay_out({{"BASE.DAT", b0}, {"BASE.$$$", varied_bytes(40, 2)}});
    fs::create_directory(record);
    std::string told;
    EXPECT_EQ(recover(&told), RECOVERED_NOT_A_FILE);
    EXPECT_EQ(told, message(526, {"1", "GAME_1\\KORVADEN.JNL"}));
    EXPECT_TRUE(fs::is_directory(record));
    // Our leftover temporary goes all the same; a save needing a record
    // into this slot is refused while the folder stands there.
    EXPECT_EQ(files(), (Files{{"BASE.DAT", b0}}));
    EXPECT_EQ(journal_pending(game_dir), 1);
    std::vector<Change> save = {{"BASE.DAT", "BASE.$$$", b0, varied_bytes(40, 3)}};
    EXPECT_EQ(write(save), JOURNAL_PENDING);
}

#ifndef _WIN32
TEST_F(Recovery, AFifoOrALinkWhereTheRecordGoesIsNeverFollowed) {
    const Bytes b0 = varied_bytes(40, 1), b1 = varied_bytes(40, 2);
    const Bytes journal = record_of({{"BASE.DAT", "BASE.$$$", b0, b1}});

    // A FIFO: no wait on it (this would hang for ever otherwise).
    lay_out({{"BASE.DAT", b0}, {"BASE.$$$", b1}});
    ASSERT_EQ(mkfifo(record.c_str(), 0600), 0);
    EXPECT_EQ(recover(), RECOVERED_NOT_A_FILE);
    EXPECT_EQ(fs::status(record).type(), fs::file_type::fifo);
    std::vector<Change> save = {{"BASE.DAT", "BASE.$$$", b0, b1}};
    EXPECT_EQ(write(save), JOURNAL_PENDING);

    // A link to a file outside, holding a record that would complete the
    // save: not followed to read it, nor written through, nor removed.
    const fs::path outside = dir / "outside.jnl";
    write_file(outside, journal);
    lay_out({{"BASE.DAT", b0}, {"BASE.$$$", b1}});
    fs::create_symlink(outside, record);
    EXPECT_EQ(journal_pending(game_dir), 1);
    EXPECT_EQ(write(save), JOURNAL_PENDING);
    EXPECT_EQ(recover(), RECOVERED_NOT_A_FILE);
    remove_journal(game_dir);
    EXPECT_TRUE(fs::is_symlink(record));
    EXPECT_EQ(read_file(outside), journal);
    EXPECT_EQ(read_file(game / "BASE.DAT"), b0);
    // A link to a record of another slot's: the same.
    fs::remove(record);
    fs::create_directories("GAME_2");
    write_file("GAME_2/KORVADEN.JNL", journal);
    fs::create_symlink(fs::absolute("GAME_2/KORVADEN.JNL"), record);
    EXPECT_EQ(recover(), RECOVERED_NOT_A_FILE);
    EXPECT_EQ(read_file(game / "BASE.DAT"), b0);
    EXPECT_EQ(read_file("GAME_2/KORVADEN.JNL"), journal);
}
#endif

TEST_F(Recovery, TheOwnPlacesRecordIsReplayedToo) {
    const Bytes b0 = varied_bytes(40, 1), b1 = varied_bytes(40, 2);
    const Bytes journal = record_of({{"BASE.DAT", "BASE.$$$", b0, b1}});
    char path[JOURNAL_PATH_SIZE];
    ASSERT_TRUE(form_journal_path(game_dir, 1, JOURNAL_RECORD, true, path, sizeof path));
    std::string host = path;
    std::replace(host.begin(), host.end(), '\\', '/');
    write_file(host, journal);
    lay_out({{"BASE.DAT", b0}, {"BASE.$$$", b1}});
    EXPECT_EQ(recover(), RECOVERED_FINISHED);
    EXPECT_EQ(files(), (Files{{"BASE.DAT", b1}}));
    EXPECT_FALSE(fs::exists(host));
}

TEST_F(Recovery, StartUpTellsEachSlotIncludingTheTenth) {
    const Bytes b0 = varied_bytes(40, 1), b1 = varied_bytes(40, 2);
    const Bytes journal = record_of({{"BASE.DAT", "BASE.$$$", b0, b1}});
    fs::remove_all(game);
    write_file("GAME_10/KORVADEN.JNL", journal);
    write_file("GAME_10/BASE.DAT", b0);
    write_file("GAME_10/BASE.$$$", b1);
    write_file("GAME_4/KORVADEN.$JN", Bytes(journal.begin(), journal.begin() + 20));
    write_file("GAME_4/BASE.DAT", b0);
    testing::internal::CaptureStdout();
    recover_all_games();
    const std::string out = captured_stdout();
    EXPECT_EQ(out, "\n" + message(522, {"4"}) + "\n\n" + message(488, {"10"}) + "\n");
    EXPECT_EQ(read_file("GAME_10/BASE.DAT"), b1);
    EXPECT_EQ(names_in("GAME_10"), std::set<std::string>{"BASE.DAT"});
    EXPECT_EQ(names_in("GAME_4"), std::set<std::string>{"BASE.DAT"});
}

// Another copy holding the lock all along: waited for once, not once a
// slot, and every slot it kept is named.
TEST_F(Recovery, StartUpWaitsForAnotherCopyOnceInAll) {
    for (int n = 1; n <= 10; n++) fs::create_directories("GAME_" + std::to_string(n));
    std::atomic<bool> holding{false}, done{false};
    std::thread other_copy([&] {
        DosLock* lock = nullptr;
        if (dos_lock(".", 0, &lock) != 0) return;
        holding = true;
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        dos_unlock(lock);
    });
    while (!holding) std::this_thread::yield();
    testing::internal::CaptureStdout();
    auto start = std::chrono::steady_clock::now();
    recover_all_games();
    auto waited = std::chrono::steady_clock::now() - start;
    const std::string out = captured_stdout();
    done = true;
    other_copy.join();
    EXPECT_LT(waited, std::chrono::milliseconds(2 * GAME_LOCK_WAIT_MS));
    EXPECT_EQ(out, "\n" + std::string(message_text(528)) +
                       "\nGAME_1, GAME_2, GAME_3, GAME_4, GAME_5, GAME_6, GAME_7, GAME_8, GAME_9, GAME_10\n");
}

#ifndef _WIN32
// A kill at every step of recovery itself: the next start ends it, and the
// files are all old or all new.
TEST_F(Recovery, AKillAtEveryStepOfRecoveryIsPutRightByTheNext) {
    const Bytes b0 = varied_bytes(120, 1), b1 = varied_bytes(130, 2), c0 = varied_bytes(90, 3),
                c1 = varied_bytes(90, 4), s0 = varied_bytes(200, 6), s1 = varied_bytes(160, 7);
    const Bytes pair = record_of({{"BASE.DAT", "BASE.$$$", b0, b1}, {"CRAFT.DAT", "CRAFT.$$$", c0, c1}});
    const Bytes in_place = record_of({{"SOLDIER.DAT", "", s0, s1}});
    Bytes half = s0;
    std::copy(s1.begin(), s1.begin() + 80, half.begin());
    struct Case {
        const char* what;
        Files before;
        std::vector<Files> ends;  // what the slot may hold afterwards
    };
    const Case cases[] = {
        {"forward", {{"KORVADEN.JNL", pair}, {"BASE.DAT", b1}, {"CRAFT.DAT", c0}, {"CRAFT.$$$", c1}},
         {{{"BASE.DAT", b1}, {"CRAFT.DAT", c1}}}},
        {"back", {{"KORVADEN.JNL", pair}, {"BASE.DAT", b1}, {"CRAFT.DAT", c0}},
         {{{"BASE.DAT", b0}, {"CRAFT.DAT", c0}}}},
        {"in place", {{"KORVADEN.JNL", in_place}, {"SOLDIER.DAT", half}}, {{{"SOLDIER.DAT", s0}}}},
    };
    for (const Case& c : cases) {
        for (int n = 1;; n++) {
            SCOPED_TRACE(std::string(c.what) + ", killed before change " + std::to_string(n));
            lay_out(c.before);
            fflush(nullptr);
            pid_t child = fork();
            if (child == 0) {
                dos_kill_before_change(n);
                recover_game_dir(game_dir);
                _exit(dos_changes_passed() < n ? 0 : 7);
            }
            int status = 0;
            waitpid(child, &status, 0);
            bool killed = WIFSIGNALED(status);
            EXPECT_TRUE(killed || WEXITSTATUS(status) == 0);
            EXPECT_NE(recover(), RECOVERED_FAILED);
            EXPECT_NE(std::find(c.ends.begin(), c.ends.end(), files()), c.ends.end());
            if (HasFailure() || !killed) break;
        }
    }
}
#endif

}  // namespace
