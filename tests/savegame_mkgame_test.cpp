// mkgame: the saved games the tests and the demo directory are made of.
#include "savegame_test_util.h"

#include <cctype>

#include "savegame/bases.h"
#include "savegame/crafts.h"
#include "savegame/slots.h"
#include "savegame/soldiers.h"

namespace {

using namespace savegame_test;

TEST_F(SaveDir, MkgameIsTheSameForTheSameSeed) {
    ASSERT_TRUE(make_game(dir / "a", 77));
    ASSERT_TRUE(make_game(dir / "b", 77));
    ASSERT_TRUE(make_game(dir / "c", 78));
    const size_t sizes[] = {40, 250 * 68, 8 * 292, 50 * 104, 141};
    for (size_t i = 0; i < std::size(game_files); i++) {
        SCOPED_TRACE(game_files[i]);
        Bytes a = read_file(dir / "a" / game_files[i]);
        EXPECT_EQ(a.size(), sizes[i]);
        EXPECT_EQ(read_file(dir / "b" / game_files[i]), a);
        EXPECT_NE(read_file(dir / "c" / game_files[i]), a);
    }
    EXPECT_NE(system(KOR_BUILD_DIR "/tools/mkgame only-one-argument 2>/dev/null"), 0);
    EXPECT_NE(system(KOR_BUILD_DIR "/tools/mkgame d seed 2>/dev/null"), 0);
}

// Every byte that the editor never names holds data that is not 0.
void expect_filled(const Bytes& file, size_t record_size, const std::vector<int>& named) {
    for (size_t at = 0; at < file.size(); at++) {
        int offset = (int)(at % record_size);
        if (std::find(named.begin(), named.end(), offset) != named.end()) continue;
        ASSERT_NE(file[at], 0) << "offset " << offset << " of record " << at / record_size;
    }
}

TEST_F(SaveDir, MkgameMakesAPlausibleGame) {
    // Seed 434 draws no construction at all and must get one all the same.
    for (unsigned seed : {1u, 434u, 1998u, 2001u, 2005u}) {
        SCOPED_TRACE(seed);
        fs::remove_all(dir / "GAME_1");
        ASSERT_TRUE(make_game(dir / "GAME_1", seed));

        char name[SLOT_NAME_SIZE];
        ASSERT_EQ(read_slot_header("GAME_1\\SAVEINFO.DAT", name, 0), 0);
        EXPECT_GT(strlen(name), 3u);
        const SlotSummary& s = slot_table[0].summary;
        EXPECT_TRUE(s.year >= 1999 && s.year <= 2000 && s.month <= 11 && s.day >= 1 && s.day <= 31 &&
                    s.hour <= 23 && s.minute <= 59);

        ASSERT_EQ(load_soldiers("GAME_1\\"), 0);
        int16_t soldiers = count_soldiers();
        EXPECT_GE(soldiers, 24);
        EXPECT_LE(soldiers, 48);
        int killed = 0, wounded = 0, improved = 0, ranks[6] = {};
        for (int16_t i = 0; i < soldiers; i++) {
            char soldier[SOLDIER_NAME_LENGTH + 1];
            get_soldier_name(i, soldier);
            for (const char* p = soldier; *p; p++) EXPECT_TRUE(isalpha((unsigned char)*p) || *p == ' ') << soldier;
            int16_t rank = get_soldier_byte(i, SOLDIER_STATUS);
            if (rank == 0xFF) killed++;
            else if (rank <= 5) ranks[rank]++;
            else ADD_FAILURE() << "rank " << rank;
            if (rank != 0xFF && get_soldier_byte(i, SOLDIER_STATUS_COUNT) > 0) wounded++;
            for (int k = 53; k <= 59; k++) improved += soldier_buffer[i * 68 + k] != 0;
            EXPECT_LE(get_soldier_byte(i, SOLDIER_CHOICE), 3);
            EXPECT_EQ(get_soldier_byte(i, SOLDIER_STEPPED) % 10, 0);
        }
        EXPECT_GT(killed, 0);
        EXPECT_GT(wounded, 0);
        EXPECT_GT(improved, soldiers);
        EXPECT_GT(ranks[0], 0);
        EXPECT_GT(ranks[1] + ranks[2] + ranks[3], 0);
        for (int i = soldiers; i < 250; i++) EXPECT_EQ(soldier_buffer[i * 68 + 16], 0);
        expect_filled(read_file(dir / "GAME_1" / "SOLDIER.DAT"), 68,
                      {0, 1, 10, 11, 12, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33,
                       34, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 48, 50, 51, 52, 53, 54, 55, 56, 57,
                       58, 59, 62});

        ASSERT_EQ(load_bases("GAME_1\\"), 0);
        int16_t bases = count_bases();
        EXPECT_TRUE(bases == 2 || bases == 3);
        int building = 0;
        for (int16_t b = 0; b < bases; b++) {
            int lifts = 0, hangar_quarters[4] = {};
            for (int c = 0; c < 36; c++) {
                int16_t kind = get_base_byte(b, BASE_GRID + c);
                EXPECT_TRUE(kind <= 19 || kind == 255) << kind;
                if (kind == 0) lifts++;
                if (kind >= 16 && kind <= 19) hangar_quarters[kind - 16]++;
                if (get_base_byte(b, BASE_DAYS + c) > 0) building++;
                if (kind == 255) {
                    EXPECT_EQ(get_base_byte(b, BASE_DAYS + c), 0);
                }
            }
            EXPECT_EQ(lifts, 1);
            EXPECT_GE(hangar_quarters[0], 1);
            EXPECT_TRUE(hangar_quarters[0] == hangar_quarters[1] && hangar_quarters[1] == hangar_quarters[2] &&
                        hangar_quarters[2] == hangar_quarters[3]);
            int stored = 0;
            for (int item = 0; item < 96; item++) {
                int16_t q = get_base_word(b, (int16_t)(BASE_STORES + 2 * item));
                EXPECT_GE(q, 0);
                stored += q > 0;
            }
            EXPECT_GT(stored, 0);
        }
        EXPECT_GT(building, 0);
        EXPECT_GT(get_base_byte(0, BASE_ENGINEERS), 0);
        EXPECT_GT(get_base_byte(0, BASE_SCIENTISTS), 0);
        for (int16_t b = bases; b < 8; b++) EXPECT_EQ(get_base_byte(b, 0), 0);
        Bytes base_bytes = read_file(dir / "GAME_1" / "BASE.DAT");
        for (size_t r = 0; r < 8; r++)
            for (int offset : {16, 17, 18, 19, 20, 21, 288, 289, 290, 291}) EXPECT_NE(base_bytes[r * 292 + offset], 0);

        ASSERT_EQ(load_crafts("GAME_1\\"), 0);
        int damaged = 0, repaired = 0, alien = 0, unused = 0;
        for (int16_t k = 0; k < 50; k++) {
            int16_t kind = get_craft_byte(CRAFT_KIND, k);
            int16_t damage = get_craft_byte(CRAFT_DAMAGE, k);
            if (kind <= 4) (damage ? damaged : repaired)++;
            else if (kind == 255) unused++;
            else alien++;
        }
        EXPECT_GT(damaged, 0);
        EXPECT_GT(repaired, 0);
        EXPECT_GT(alien, 0);
        EXPECT_GT(unused, 0);
        Bytes craft_bytes = read_file(dir / "GAME_1" / "CRAFT.DAT");
        for (size_t k = 0; k < 50; k++) {
            bool own = craft_bytes[k * 104] <= 4;
            expect_filled(Bytes(craft_bytes.begin() + (long)k * 104, craft_bytes.begin() + (long)k * 104 + 104), 104,
                          own ? std::vector<int>{0, 10} : std::vector<int>{0});
        }

        Bytes liglob = read_file(dir / "GAME_1" / "LIGLOB.DAT");
        expect_filled(Bytes(liglob.begin() + 4, liglob.end()), 1, {});
    }
}

}  // namespace
