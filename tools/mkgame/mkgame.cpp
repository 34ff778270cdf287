// mkgame DIR SEED: writes a saved game into DIR as the game would leave it
// (SAVEINFO.DAT, SOLDIER.DAT, BASE.DAT, CRAFT.DAT, LIGLOB.DAT), the same for
// the same seed. The fields the editor works on hold plausible values; every
// other byte holds varied non-zero data, so that a change to one of them
// shows.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------
// A small generator of our own, so that the files do not depend on the
// standard library's.

uint64_t generator_state;

uint32_t next_number(void) {
    generator_state += 0x9E3779B97F4A7C15ull;
    uint64_t z = generator_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return (uint32_t)((z ^ (z >> 31)) >> 32);
}

// low to high inclusive.
int pick(int low, int high) {
    return low + (int)(next_number() % (uint32_t)(high - low + 1));
}

bool chance(int percent) {
    return pick(1, 100) <= percent;
}

uint8_t filler(void) {
    return (uint8_t)pick(1, 255);
}

void fill(Bytes& bytes, size_t from, size_t to) {
    for (size_t i = from; i < to; i++) bytes[i] = filler();
}

void put16(Bytes& bytes, size_t at, int value) {
    bytes[at] = (uint8_t)(value & 0xFF);
    bytes[at + 1] = (uint8_t)((value >> 8) & 0xFF);
}

// A NUL-terminated text in a field of `size` bytes; the bytes after its NUL
// keep whatever they held.
void put_text(Bytes& bytes, size_t at, size_t size, const char* text) {
    size_t n = strlen(text);
    if (n > size) n = size;
    memcpy(&bytes[at], text, n);
    if (n < size) bytes[at + n] = 0;
}

// ---------------------------------------------------------------------------
// SAVEINFO.DAT: 40 bytes, the name at 2, the date and time from 28.

// Short enough to leave room for the date in the game selection's rows.
const char* const game_names[] = {
    "Autumn 1999", "Lagos terror",  "Third try",   "Final push",   "Second winter",
    "Crash site",  "Budget crisis", "Night raids", "Europe holds", "Last save"};

// Neighbouring seeds give games of different names.
Bytes make_saveinfo(unsigned long long seed) {
    Bytes b(40);
    fill(b, 0, b.size());
    put_text(b, 2, 26, game_names[seed % 10]);
    put16(b, 28, pick(1999, 2000));
    b[30] = (uint8_t)pick(0, 11);  // month, 0 January
    b[32] = (uint8_t)pick(1, 28);
    b[34] = (uint8_t)pick(0, 23);
    b[36] = (uint8_t)pick(0, 59);
    return b;
}

// ---------------------------------------------------------------------------
// SOLDIER.DAT: 250 records of 68 bytes.

const char* const first_names[] = {
    "Ivan",  "Yuki",   "Carlos", "Amara",  "Lars",   "Mei",    "Pierre", "Olga",
    "Kwame", "Hans",   "Sofia",  "Rahul",  "Aiko",   "Diego",  "Ingrid", "Tomas",
    "Leila", "Marek",  "Nadia",  "Jack",   "Chen",   "Elena",  "Kofi",   "Anya"};
const char* const last_names[] = {
    "Petrov",   "Tanaka",  "Garcia",   "Okafor",  "Lindqvist", "Wang",    "Dubois",
    "Ivanova",  "Mensah",  "Muller",   "Rossi",   "Sharma",    "Sato",    "Moreno",
    "Halvorsen", "Novak",  "Haddad",   "Kowalski", "Volkova",  "Murphy",  "Li",
    "Popescu",  "Asante",  "Schmidt"};

enum { SOLDIERS = 250, SOLDIER_SIZE = 68 };

int pick_rank(void) {
    int r = pick(1, 100);
    if (r <= 40) return 0;   // rookie
    if (r <= 72) return 1;   // squaddie
    if (r <= 88) return 2;   // sergeant
    if (r <= 96) return 3;   // captain
    if (r <= 99) return 4;   // colonel
    return 5;                // commander
}

enum { AS_DRAWN, KILLED, WOUNDED };

void make_soldier(Bytes& b, size_t at, int state) {
    fill(b, at, at + SOLDIER_SIZE);
    bool killed = state == KILLED || (state == AS_DRAWN && chance(12));
    int rank = pick_rank();
    if (killed) {
        b[at + 0] = 0xFF;
        b[at + 1] = 0xFF;
    } else {
        b[at + 0] = (uint8_t)rank;
        b[at + 1] = 0;
    }
    put16(b, at + 10, rank == 0 ? pick(0, 2) : pick(rank * 3, rank * 12));
    bool wounded = state == WOUNDED || (!killed && chance(20));
    b[at + 12] = (uint8_t)(wounded ? pick(1, 45) : 0);
    char name[26];
    snprintf(name, sizeof name, "%s %s", first_names[pick(0, 23)], last_names[pick(0, 23)]);
    put_text(b, at + 16, 25, name);

    // Base values of time units, health, energy, reactions, strength, firing
    // and throwing accuracy (42 to 48), and what experience added (53 to 59).
    static const int low[7] = {50, 25, 40, 30, 20, 40, 50};
    static const int high[7] = {60, 40, 70, 60, 40, 75, 80};
    for (int k = 0; k < 7; k++) {
        b[at + 42 + k] = (uint8_t)pick(low[k], high[k]);
        b[at + 53 + k] = (uint8_t)(rank == 0 && chance(50) ? 0 : pick(1, 8 + rank * 6));
    }
    b[at + 50] = (uint8_t)pick(10, 100);                       // psionic strength
    b[at + 51] = (uint8_t)(chance(30) ? pick(10, 80) : 0);     // psionic skill
    b[at + 52] = (uint8_t)(11 - pick(1, 10));                  // bravery 10 to 100
    b[at + 62] = (uint8_t)(chance(40) ? 0 : pick(1, 3));       // armour
}

Bytes make_soldiers(void) {
    Bytes b(SOLDIERS * SOLDIER_SIZE);
    int named = pick(28, 44);
    for (int i = 0; i < SOLDIERS; i++) {
        size_t at = (size_t)i * SOLDIER_SIZE;
        if (i < named) {
            make_soldier(b, at, i == 4 ? WOUNDED : i == 9 ? KILLED : AS_DRAWN);
        } else {
            fill(b, at, at + SOLDIER_SIZE);
            b[at + 16] = 0;  // no name: the record is unused
        }
    }
    return b;
}

// ---------------------------------------------------------------------------
// BASE.DAT: 8 records of 292 bytes.

const char* const base_names[] = {
    "Mountain Home", "Reykjavik", "Cape Horn",  "Nairobi",     "Ural Deep",
    "Kalahari",      "Tasmania",  "Hudson Bay", "Atacama",     "Siberia Two"};

enum { BASES = 8, BASE_SIZE = 292 };

// Puts facility `kind` at (row, column), with `days` left to build it.
void place(Bytes& b, size_t at, int row, int column, int kind, int days) {
    b[at + 22 + row * 6 + column] = (uint8_t)kind;
    b[at + 58 + row * 6 + column] = (uint8_t)days;
}

void make_base(Bytes& b, size_t at, int which, int name_index) {
    fill(b, at, at + BASE_SIZE);
    put_text(b, at, 16, base_names[name_index]);
    for (int c = 0; c < 36; c++) place(b, at, c / 6, c % 6, 255, 0);

    // Every base has its access lift and at least one hangar (2 x 2 cells).
    int lift_row = pick(1, 3), lift_column = pick(2, 3);
    place(b, at, lift_row, lift_column, 0, 0);
    int hangar_days = which == 0 ? 0 : (chance(50) ? pick(5, 25) : 0);
    place(b, at, 4, 0, 16, hangar_days);
    place(b, at, 4, 1, 17, hangar_days);
    place(b, at, 5, 0, 18, hangar_days);
    place(b, at, 5, 1, 19, hangar_days);
    if (which == 0) {
        place(b, at, 0, 4, 16, 0);
        place(b, at, 0, 5, 17, 0);
        place(b, at, 1, 4, 18, 0);
        place(b, at, 1, 5, 19, 0);
    }

    // Further facilities around the lift; some still being built.
    static const int kinds[] = {1, 2, 3, 7, 4, 1, 2, 5, 6, 8, 3, 14, 9, 15};
    int count = which == 0 ? pick(9, 12) : pick(4, 7);
    int placed = 0;
    for (int tries = 0; placed < count && tries < 200; tries++) {
        int row = pick(0, 5), column = pick(0, 5);
        int cell = row * 6 + column;
        if (b[at + 22 + cell] != 255) continue;
        int days = chance(which == 0 ? 15 : 35) ? pick(1, 30) : 0;
        place(b, at, row, column, kinds[placed % 14], days);
        placed++;
    }

    b[at + 94] = (uint8_t)pick(which == 0 ? 10 : 0, which == 0 ? 60 : 20);  // engineers
    b[at + 95] = (uint8_t)pick(which == 0 ? 10 : 0, which == 0 ? 60 : 20);  // scientists

    // Stores: 96 quantities, most of them empty.
    for (int i = 0; i < 96; i++) put16(b, at + 96 + 2 * i, 0);
    static const int common[] = {0, 6, 8, 15, 16, 17, 18, 27, 28, 29, 31, 32, 34, 35, 39, 42, 90, 93};
    for (int item : common)
        if (chance(which == 0 ? 80 : 45)) put16(b, at + 96 + 2 * item, pick(1, item == 8 ? 400 : 40));
    static const int alien[] = {50, 51, 52, 53, 54, 59, 60, 65, 66, 68, 80, 81, 82, 88};
    for (int item : alien)
        if (chance(which == 0 ? 35 : 10)) put16(b, at + 96 + 2 * item, pick(1, item == 88 ? 250 : 12));
}

Bytes make_bases(void) {
    Bytes b(BASES * BASE_SIZE);
    int count = pick(2, 3);
    int first_name = pick(0, 9);
    for (int i = 0; i < BASES; i++) {
        size_t at = (size_t)i * BASE_SIZE;
        if (i < count) {
            make_base(b, at, i, (first_name + 3 * i) % 10);
        } else {
            fill(b, at, at + BASE_SIZE);
            b[at] = 0;  // no name: the record is unused
        }
    }
    // A game always has something under construction. When the draws gave
    // none, one facility of the last base (not its lift or hangar) is still
    // being built; no number is drawn for it, so the files made after this
    // one stay as they were.
    bool building = false;
    for (int i = 0; i < count; i++)
        for (int c = 0; c < 36; c++) building = building || b[(size_t)i * BASE_SIZE + 58 + c] != 0;
    if (!building) {
        size_t at = (size_t)(count - 1) * BASE_SIZE;
        for (int c = 35; c >= 0; c--) {
            int kind = b[at + 22 + c];
            if (kind != 255 && kind != 0 && (kind < 16 || kind > 19)) {
                b[at + 58 + c] = 12;
                break;
            }
        }
    }
    return b;
}

// ---------------------------------------------------------------------------
// CRAFT.DAT: 50 records of 104 bytes.

enum { CRAFTS = 50, CRAFT_SIZE = 104 };

Bytes make_crafts(void) {
    Bytes b(CRAFTS * CRAFT_SIZE);
    // The player's craft first as the game adds them, UFOs being tracked
    // among them, gaps where craft were lost.
    int own = pick(4, 8);
    int aliens = pick(2, 4);
    int used = own + aliens + 3;
    for (int k = 0; k < CRAFTS; k++) {
        size_t at = (size_t)k * CRAFT_SIZE;
        fill(b, at, at + CRAFT_SIZE);
        if (k >= used || (k > 1 && chance(12))) {
            b[at] = 255;
        } else if (own > 0 && (aliens == 0 || k < 2 || chance(65))) {
            // transport, light transport, heavy transport, interceptor, heavy interceptor
            // The first two: a transport back home, an interceptor back
            // from a fight.
            b[at] = (uint8_t)(k == 0 ? 0 : k == 1 ? 3 : pick(0, 4));
            bool damaged = k == 1 || (k > 1 && chance(50));
            b[at + 10] = (uint8_t)(damaged ? pick(2, 180) : 0);
            own--;
        } else if (aliens > 0) {
            b[at] = (uint8_t)pick(5, 12);
            aliens--;
        } else {
            b[at] = 255;
        }
    }
    return b;
}

// ---------------------------------------------------------------------------
// LIGLOB.DAT: the funds, then further global data.

Bytes make_liglob(void) {
    Bytes b(141);
    fill(b, 0, b.size());
    int32_t funds = pick(1, 10) == 1 ? -pick(10000, 900000) : pick(150000, 9000000);
    uint32_t v = (uint32_t)funds;
    for (int i = 0; i < 4; i++) b[i] = (uint8_t)(v >> 8 * i);
    return b;
}

bool write_file(const std::filesystem::path& path, const Bytes& bytes) {
    FILE* f = fopen(path.string().c_str(), "wb");
    if (!f) {
        fprintf(stderr, "mkgame: cannot create %s: %s\n", path.string().c_str(), strerror(errno));
        return false;
    }
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (fclose(f) != 0) ok = false;
    if (!ok) fprintf(stderr, "mkgame: cannot write %s\n", path.string().c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: mkgame DIR SEED\n");
        return 1;
    }
    char* end = nullptr;
    errno = 0;
    unsigned long long seed = strtoull(argv[2], &end, 10);
    if (errno != 0 || end == argv[2] || *end != 0) {
        fprintf(stderr, "mkgame: the seed must be a decimal number, not \"%s\"\n", argv[2]);
        return 1;
    }
    std::filesystem::path dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        fprintf(stderr, "mkgame: cannot create %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }

    generator_state = seed * 0x2545F4914F6CDD1Dull + 1;
    Bytes saveinfo = make_saveinfo(seed);
    Bytes soldiers = make_soldiers();
    Bytes bases = make_bases();
    Bytes crafts = make_crafts();
    Bytes liglob = make_liglob();
    bool ok = write_file(dir / "SAVEINFO.DAT", saveinfo) && write_file(dir / "SOLDIER.DAT", soldiers) &&
              write_file(dir / "BASE.DAT", bases) && write_file(dir / "CRAFT.DAT", crafts) &&
              write_file(dir / "LIGLOB.DAT", liglob);
    return ok ? 0 : 1;
}
