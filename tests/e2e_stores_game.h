// A saved game laid out by hand for the end-to-end runs of the stores and
// funds editors: BASE.DAT and LIGLOB.DAT of odd lengths whose untouched
// bytes all differ from their neighbours, chosen quantities (at the limits,
// above them, negative), and SOLDIER.DAT and CRAFT.DAT that must never
// change. The program is started on slot 1 in English.
#pragma once

#include "e2e_util.h"

namespace e2e {

enum { RECORD = 292, RECORDS = 8, STORES_AT = 96 };

inline int16_t word_at(const Bytes& b, size_t at) {
    return (int16_t)(uint16_t)(b.at(at) | b.at(at + 1) << 8);
}

inline void put_word(Bytes& b, size_t at, int value) {
    b.at(at) = (uint8_t)(value & 0xFF);
    b.at(at + 1) = (uint8_t)((value >> 8) & 0xFF);
}

inline size_t quantity_at(int base, int item) {
    return (size_t)base * RECORD + STORES_AT + 2 * (size_t)item;
}

inline void put_name(Bytes& b, int base, const std::string& name) {
    memcpy(&b.at((size_t)base * RECORD), name.c_str(), name.size() + 1);
}

inline int32_t funds_in(const Bytes& liglob) {
    return (int32_t)(liglob.at(0) | liglob.at(1) << 8 | liglob.at(2) << 16 | (uint32_t)liglob.at(3) << 24);
}

inline Bytes with_funds(Bytes liglob, int32_t funds) {
    for (int i = 0; i < 4; i++) liglob.at(i) = (uint8_t)((uint32_t)funds >> 8 * i);
    return liglob;
}

inline bool item_is_listed(int item) {
    return item <= 42 || (item >= 49 && item <= 61) || (item >= 65 && item <= 75) || item >= 80;
}

// Two bases, "Reykholt" and "Second site"; record 2 is not in use, and the
// named record 3 after it is no base either. BASE.DAT is 2352 bytes: the
// eight records and 16 more bytes of the game's.
inline Bytes hand_made_bases(uint32_t seed) {
    Bytes b = noise_bytes(RECORDS * RECORD + 16, seed);
    put_name(b, 0, "Reykholt");
    put_name(b, 1, "Second site");
    b.at(2 * RECORD) = 0;
    put_name(b, 3, "Ghost");
    Noise n{seed ^ 0x5A5A5A5Au};
    for (int base = 0; base < RECORDS; base++) {
        for (int item = 0; item < 96; item++) {
            if (item_is_listed(item)) put_word(b, quantity_at(base, item), (n.next() | n.next() << 8) % 400);
        }
    }
    put_word(b, quantity_at(0, 0), 5);
    put_word(b, quantity_at(0, 1), 9999);
    put_word(b, quantity_at(0, 2), 0);
    put_word(b, quantity_at(0, 3), 12000);
    put_word(b, quantity_at(0, 4), -5);
    return b;
}

// The columns of the status line that carry ink: a hint drawn at x 10 has
// them from about 10 to 10 + its width.
inline void expect_status_hint(const Shot& s, const std::string& text) {
    ASSERT_TRUE(s.ok);
    int left = -1, right = -1;
    for (int x = 2; x <= 637; x++) {
        if (s.count(0, x, 459, x, 477) > 0) {
            if (left < 0) left = x;
            right = x;
        }
    }
    int w = font_text_width(text);
    EXPECT_GE(left, 10) << text;
    EXPECT_LE(left, 13) << text;
    EXPECT_LE(right, 10 + w - 1) << text;
    EXPECT_GE(right, 10 + w - 5) << text;
}

class HandMadeGame : public GameDir {
protected:
    Bytes bases, liglob, soldiers, crafts;
    std::map<std::string, Bytes> before;  // every file of every game directory

    void SetUp() override {
        GameDir::SetUp();
        add_config("ENGLISH.MSG");
        add_game(1, "Hand made", 0x1234);
        bases = read_bytes(game_file(1, "BASE.DAT"));
        liglob = read_bytes(game_file(1, "LIGLOB.DAT"));
        snapshot();
    }

    fs::path game_file(int slot, const std::string& name) const {
        return dir / ("GAME_" + std::to_string(slot)) / name;
    }

    void add_game(int slot, const std::string& name, uint32_t seed) {
        add_slot(slot, name, 3, 4, 1999, 9, 5);
        write_bytes(game_file(slot, "BASE.DAT"), hand_made_bases(seed));
        write_bytes(game_file(slot, "LIGLOB.DAT"), with_funds(noise_bytes(137, seed + 1), 123456));
        write_bytes(game_file(slot, "SOLDIER.DAT"), noise_bytes(3 * 68 + 5, seed + 2));
        write_bytes(game_file(slot, "CRAFT.DAT"), noise_bytes(1000, seed + 3));
    }

    // Names for the first three soldiers of slot 1, so that the soldier
    // editor opens on the game.
    void name_soldiers() {
        Bytes file = read_bytes(game_file(1, "SOLDIER.DAT"));
        for (int k = 0; k < 3; k++) {
            std::string name = "Soldier " + std::to_string(k + 1);
            memcpy(&file.at(68 * k + 16), name.c_str(), name.size() + 1);
        }
        write_bytes(game_file(1, "SOLDIER.DAT"), file);
    }

    void snapshot() {
        before.clear();
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            std::string rel = fs::relative(e.path(), dir).string();
            if (e.is_regular_file() && rel.rfind("GAME_", 0) == 0) before[rel] = read_bytes(e.path());
        }
    }

    // Every file of the game directories is as it was, except `changed`
    // (paths like "GAME_1/BASE.DAT"), which must now hold `expected`; and
    // no other file has appeared.
    void expect_files(const std::map<std::string, Bytes>& changed = {}) {
        std::map<std::string, Bytes> now;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            std::string rel = fs::relative(e.path(), dir).string();
            if (e.is_regular_file() && rel.rfind("GAME_", 0) == 0) now[rel] = read_bytes(e.path());
        }
        for (const auto& [name, bytes] : now) {
            auto c = changed.find(name);
            auto b = before.find(name);
            if (c != changed.end()) {
                EXPECT_TRUE(bytes == c->second) << name << " does not hold what was expected";
            } else if (b == before.end()) {
                ADD_FAILURE() << name << " has appeared";
            } else {
                EXPECT_TRUE(bytes == b->second) << name << " has changed";
            }
        }
        for (const auto& [name, bytes] : before) EXPECT_TRUE(now.count(name)) << name << " has gone";
    }

    // Starts on slot 1; the script ends in the main menu with Esc.
    RunResult play(const std::string& script) {
        return run({"/LOAD", "1"}, "wait 2\n" + script + "\nwait 2\nkey Esc\n");
    }
};

}  // namespace e2e
