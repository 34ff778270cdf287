// Picture sources of the item catalogue (STORES.DAT) and the base table
// (BASE.DAT), and the two member formats they are built into. Shared by the
// builders mkstores and mkbasetab (and read by the tests); build-time code.
//
// A source is a text file of lines:
//
//   # a comment (a whole line; keyword lines may end in one too)
//   legend . 7            the character '.' stands for colour 7 from here on
//   picture NAME          a picture: the next lines are its rows, one
//   <rows>                character per pixel, 32 wide, exactly as many rows
//                         as the member's pictures have (24 or 32)
//   picture NAME tiles C R   one large picture of C x R pictures, given
//                         whole (C * 32 wide); its pieces are the pictures
//                         NAME_0, NAME_1, ... row by row
//   picture NAME from BASE   a copy of an earlier picture, changed by:
//   recolour c=4 e=6      every pixel of the first colour takes the second
//   patch X Y             the rows that follow are drawn with their top left
//   <rows>                corner at (X, Y); '_' keeps the pixel below
//   flip                  mirror left to right
//   record N label...     (STORES.DAT) or `kind N label...` (BASE.DAT):
//   frames A B*3 C        the frame list by picture name (B*3: three times);
//                         several frames lines add up
//   delay D               animation steps per frame, 1 to 255
//   loop S E              (STORES.DAT only) frames S to E loop while the
//                         item is pointed at
//
// Hex digits 0-9 and a-f always stand for their colour. Pictures get their
// numbers in the member in the order in which the records first use them;
// pictures that no record uses are left out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

enum {
    ART_WIDTH = 32,
    ART_MAX_HEIGHT = 32,
    ART_MAX_SOURCE_PICTURES = 600,
    ART_NAME_SIZE = 32,
    ART_MAX_RECORDS = 100,
    ART_MAX_FRAME_LIST = 50,
    ART_MAX_FILE = 1 << 20,
    ART_ERROR_SIZE = 512,
    // The item catalogue member.
    STORES_RECORDS = 100,
    STORES_ROWS = 24,
    STORES_MAX_PICTURES = 255,
    STORES_MAX_FRAMES = 50,
    // The base table member.
    BASETAB_KINDS = 21,
    BASETAB_ROWS = 32,
    BASETAB_MAX_PICTURES = 127,
    BASETAB_MAX_FRAMES = 40,
    // Largest member: 1 + 100 * (5 + 2 * 50) + 255 * 384.
    ART_MAX_MEMBER = 1 + STORES_RECORDS * (5 + 2 * STORES_MAX_FRAMES) + STORES_MAX_PICTURES * 384
};

enum ArtKind { ART_STORES = 0, ART_BASETAB = 1 };

struct ArtPicture {
    char name[ART_NAME_SIZE];
    uint8_t pixels[ART_WIDTH * ART_MAX_HEIGHT];
    int number;  // place in the member, -1 while unused
};

struct ArtRecord {
    int defined;
    int frame_count;
    int delay;
    int loop_start;
    int loop_end;
    int has_loop;
    int frames[ART_MAX_FRAME_LIST];  // source picture indices
    char file[128];
    int line;
};

struct ArtSet {
    int kind;
    int rows;
    int record_count;
    int max_frames;
    int max_pictures;
    const char* record_word;
    ArtPicture pictures[ART_MAX_SOURCE_PICTURES];
    int picture_count;
    ArtRecord records[ART_MAX_RECORDS];
    int used[ART_MAX_SOURCE_PICTURES];  // member order: source indices
    int used_count;
    char error[ART_ERROR_SIZE];
};

inline ArtSet art_set;

// Parsing state of the file being read.
struct ArtCursor {
    const char* file;
    int line;
    int legend[256];       // colour of a character, -1 none
    int picture;           // index of the picture being changed, -1 none
    int record;            // record being filled, -1 none
    int grid_rows;         // rows still expected for a whole picture
    int grid_done;         // rows read so far of the picture or patch
    int patch_x, patch_y;  // patch origin while reading patch rows
    int in_patch;
    int tile_cols;         // pieces across while reading a tiled picture, 0 otherwise
};

inline int art_fail(const ArtCursor* cursor, const char* format, const char* detail = "")
{
    char text[256];
    snprintf(text, sizeof text, format, detail);
    if (cursor)
        snprintf(art_set.error, sizeof art_set.error, "%s:%d: %s", cursor->file, cursor->line, text);
    else
        snprintf(art_set.error, sizeof art_set.error, "%s", text);
    return 1;
}

// Starts an empty set for one of the two members.
inline void art_reset(int kind)
{
    memset(&art_set, 0, sizeof art_set);
    art_set.kind = kind;
    if (kind == ART_STORES) {
        art_set.rows = STORES_ROWS;
        art_set.record_count = STORES_RECORDS;
        art_set.max_frames = STORES_MAX_FRAMES;
        art_set.max_pictures = STORES_MAX_PICTURES;
        art_set.record_word = "record";
    } else {
        art_set.rows = BASETAB_ROWS;
        art_set.record_count = BASETAB_KINDS;
        art_set.max_frames = BASETAB_MAX_FRAMES;
        art_set.max_pictures = BASETAB_MAX_PICTURES;
        art_set.record_word = "kind";
    }
    for (int i = 0; i < ART_MAX_SOURCE_PICTURES; i++)
        art_set.pictures[i].number = -1;
}

inline int art_find_picture(const char* name)
{
    for (int i = 0; i < art_set.picture_count; i++)
        if (strcmp(art_set.pictures[i].name, name) == 0)
            return i;
    return -1;
}

// Splits a line into blank-separated words (the line is changed).
inline int art_split(char* line, char** words, int max_words)
{
    int count = 0;
    char* p = line;
    while (*p) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (!*p || *p == '#')
            break;
        if (count == max_words)
            return max_words + 1;
        words[count++] = p;
        while (*p && *p != ' ' && *p != '\t')
            p++;
        if (*p)
            *p++ = 0;
    }
    return count;
}

// A whole decimal number in [low, high]; 0 ok.
inline int art_number(const char* text, int low, int high, int* value)
{
    if (!*text)
        return 1;
    long v = 0;
    for (const char* p = text; *p; p++) {
        if (*p < '0' || *p > '9')
            return 1;
        v = v * 10 + (*p - '0');
        if (v > 100000)
            return 1;
    }
    if (v < low || v > high)
        return 1;
    *value = (int)v;
    return 0;
}

inline int art_pixel_of(const ArtCursor* cursor, char c)
{
    return cursor->legend[(unsigned char)c];
}

// Ends a record: its frame list and timing must fit the member.
inline int art_close_record(ArtCursor* cursor)
{
    if (cursor->record < 0)
        return 0;
    ArtRecord* r = &art_set.records[cursor->record];
    ArtCursor at = *cursor;
    at.line = r->line;
    if (r->frame_count == 0) {
        if (r->has_loop && (r->loop_start != 0 || r->loop_end != 0))
            return art_fail(&at, "a loop needs frames");
    } else if (r->loop_start > r->loop_end || r->loop_end >= r->frame_count) {
        return art_fail(&at, "the loop must lie within the frame list (start <= end < frame count)");
    }
    cursor->record = -1;
    return 0;
}

// Ends the grid of a whole picture; it must have had all its rows.
inline int art_close_grid(ArtCursor* cursor)
{
    if (cursor->grid_rows > 0 && cursor->grid_done != cursor->grid_rows) {
        char text[64];
        snprintf(text, sizeof text, "the picture has %d rows, not %d", cursor->grid_done, cursor->grid_rows);
        return art_fail(cursor, "%s", text);
    }
    if (cursor->tile_cols)
        cursor->picture = -1;  // the pieces take no changes
    cursor->grid_rows = 0;
    cursor->in_patch = 0;
    cursor->grid_done = 0;
    cursor->tile_cols = 0;
    return 0;
}

inline int art_grid_row(ArtCursor* cursor, const char* row)
{
    int length = (int)strlen(row);
    ArtPicture* pic = &art_set.pictures[cursor->picture];
    if (cursor->in_patch) {
        int y = cursor->patch_y + cursor->grid_done;
        if (y >= art_set.rows || cursor->patch_x + length > ART_WIDTH)
            return art_fail(cursor, "the patch reaches outside the picture");
        for (int x = 0; x < length; x++) {
            if (row[x] == '_')
                continue;
            int colour = art_pixel_of(cursor, row[x]);
            if (colour < 0)
                return art_fail(cursor, "unknown pixel character in a patch");
            pic->pixels[y * ART_WIDTH + cursor->patch_x + x] = (uint8_t)colour;
        }
        cursor->grid_done++;
        return 0;
    }
    if (cursor->grid_done >= cursor->grid_rows) {
        char text[64];
        snprintf(text, sizeof text, "the picture has more than %d rows", cursor->grid_rows);
        return art_fail(cursor, "%s", text);
    }
    int cols = cursor->tile_cols ? cursor->tile_cols : 1;
    if (length != ART_WIDTH * cols) {
        char text[64];
        snprintf(text, sizeof text, "a picture row must be %d pixels wide", ART_WIDTH * cols);
        return art_fail(cursor, "%s", text);
    }
    int y = cursor->grid_done % art_set.rows;
    int tile_row = cursor->grid_done / art_set.rows;
    for (int x = 0; x < length; x++) {
        int colour = art_pixel_of(cursor, row[x]);
        if (colour < 0)
            return art_fail(cursor, "unknown pixel character (declare it with legend)");
        ArtPicture* piece = pic + tile_row * cols + x / ART_WIDTH;
        piece->pixels[y * ART_WIDTH + x % ART_WIDTH] = (uint8_t)colour;
    }
    cursor->grid_done++;
    return 0;
}

inline int art_is_grid_line(const ArtCursor* cursor, const char* line)
{
    if (!cursor->in_patch && cursor->grid_rows == 0)
        return 0;
    if (strcmp(line, "flip") == 0)
        return 0;
    for (const char* p = line; *p; p++)
        if (*p == ' ' || *p == '\t')
            return 0;
    return *line != 0;
}

// "picture NAME tiles C R": C x R pieces named NAME_0 ... in reading order.
inline int art_tiled_picture(ArtCursor* cursor, const char* name, const char* cols_text, const char* rows_text)
{
    int cols, rows;
    if (art_number(cols_text, 1, 8, &cols) || art_number(rows_text, 1, 8, &rows))
        return art_fail(cursor, "tiles takes a count across and down, 1 to 8 each");
    if (strlen(name) + 3 >= ART_NAME_SIZE)
        return art_fail(cursor, "picture name too long: %s", name);
    if (art_set.picture_count + cols * rows > ART_MAX_SOURCE_PICTURES)
        return art_fail(cursor, "too many pictures in the sources");
    int first = art_set.picture_count;
    for (int k = 0; k < cols * rows; k++) {
        char piece[ART_NAME_SIZE + 8];
        snprintf(piece, sizeof piece, "%s_%d", name, k);
        if (art_find_picture(piece) >= 0)
            return art_fail(cursor, "picture %s is defined twice", piece);
        ArtPicture* pic = &art_set.pictures[art_set.picture_count++];
        memcpy(pic->name, piece, ART_NAME_SIZE - 1);  // fits: checked above
        pic->name[ART_NAME_SIZE - 1] = 0;
    }
    cursor->picture = first;
    cursor->tile_cols = cols;
    cursor->grid_rows = rows * art_set.rows;
    cursor->grid_done = 0;
    return 0;
}

inline int art_keyword(ArtCursor* cursor, char* line)
{
    char* w[64];
    int n = art_split(line, w, 60);
    if (n == 0)
        return 0;
    if (n > 60)
        return art_fail(cursor, "too many words on one line");
    const char* key = w[0];

    if (strcmp(key, "legend") == 0) {
        int colour;
        if (n != 3 || strlen(w[1]) != 1 || art_number(w[2], 0, 15, &colour))
            return art_fail(cursor, "legend takes one character and a colour 0 to 15");
        char c = w[1][0];
        if (c == '_' || c == '#')
            return art_fail(cursor, "'_' and '#' cannot stand for a colour");
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
            return art_fail(cursor, "hex digits always stand for their own colour");
        cursor->legend[(unsigned char)c] = colour;
        return 0;
    }
    if (strcmp(key, "picture") == 0) {
        if (art_close_record(cursor))
            return 1;
        if (n == 5 && strcmp(w[2], "tiles") == 0)
            return art_tiled_picture(cursor, w[1], w[3], w[4]);
        if (!(n == 2 || (n == 4 && strcmp(w[2], "from") == 0)))
            return art_fail(cursor, "picture takes a name, or a name, from and an earlier picture");
        if (strlen(w[1]) >= ART_NAME_SIZE)
            return art_fail(cursor, "picture name too long: %s", w[1]);
        if (art_find_picture(w[1]) >= 0)
            return art_fail(cursor, "picture %s is defined twice", w[1]);
        if (art_set.picture_count == ART_MAX_SOURCE_PICTURES)
            return art_fail(cursor, "too many pictures in the sources");
        int index = art_set.picture_count++;
        ArtPicture* pic = &art_set.pictures[index];
        snprintf(pic->name, sizeof pic->name, "%s", w[1]);
        cursor->picture = index;
        if (n == 4) {
            int base = art_find_picture(w[3]);
            if (base < 0)
                return art_fail(cursor, "unknown picture %s (define it first)", w[3]);
            memcpy(pic->pixels, art_set.pictures[base].pixels, sizeof pic->pixels);
        } else {
            cursor->grid_rows = art_set.rows;
            cursor->grid_done = 0;
        }
        return 0;
    }
    if (strcmp(key, "recolour") == 0 || strcmp(key, "patch") == 0 || strcmp(key, "flip") == 0) {
        if (cursor->picture < 0)
            return art_fail(cursor, "%s needs a picture before it", key);
        ArtPicture* pic = &art_set.pictures[cursor->picture];
        if (key[0] == 'r') {
            if (n < 2)
                return art_fail(cursor, "recolour takes pairs like c=4");
            uint8_t map[16];
            for (int i = 0; i < 16; i++)
                map[i] = (uint8_t)i;
            for (int i = 1; i < n; i++) {
                const char* pair = w[i];
                int from, to;
                if (strlen(pair) != 3 || pair[1] != '=' ||
                    (from = art_pixel_of(cursor, pair[0])) < 0 || (to = art_pixel_of(cursor, pair[2])) < 0)
                    return art_fail(cursor, "bad recolour pair %s (want c=4)", pair);
                map[from] = (uint8_t)to;
            }
            for (int i = 0; i < ART_WIDTH * art_set.rows; i++)
                pic->pixels[i] = map[pic->pixels[i]];
            return 0;
        }
        if (key[0] == 'p') {
            if (n != 3 || art_number(w[1], 0, ART_WIDTH - 1, &cursor->patch_x) ||
                art_number(w[2], 0, art_set.rows - 1, &cursor->patch_y))
                return art_fail(cursor, "patch takes x and y inside the picture");
            cursor->in_patch = 1;
            cursor->grid_done = 0;
            return 0;
        }
        if (n != 1)
            return art_fail(cursor, "flip takes nothing");
        for (int y = 0; y < art_set.rows; y++)
            for (int x = 0; x < ART_WIDTH / 2; x++) {
                uint8_t* row = pic->pixels + y * ART_WIDTH;
                uint8_t t = row[x];
                row[x] = row[ART_WIDTH - 1 - x];
                row[ART_WIDTH - 1 - x] = t;
            }
        return 0;
    }
    if (strcmp(key, art_set.record_word) == 0) {
        if (art_close_record(cursor))
            return 1;
        int number;
        if (n < 2 || art_number(w[1], 0, art_set.record_count - 1, &number)) {
            char text[80];
            snprintf(text, sizeof text, "%s takes a number 0 to %d", art_set.record_word, art_set.record_count - 1);
            return art_fail(cursor, "%s", text);
        }
        ArtRecord* r = &art_set.records[number];
        if (r->defined) {
            char text[200];
            snprintf(text, sizeof text, "%s %d is defined twice (first at %s:%d)", art_set.record_word, number,
                     r->file, r->line);
            return art_fail(cursor, "%s", text);
        }
        r->defined = 1;
        r->delay = 1;
        snprintf(r->file, sizeof r->file, "%s", cursor->file);
        r->line = cursor->line;
        cursor->record = number;
        cursor->picture = -1;
        return 0;
    }
    if (strcmp(key, "frames") == 0 || strcmp(key, "delay") == 0 || strcmp(key, "loop") == 0) {
        if (cursor->record < 0)
            return art_fail(cursor, "%s belongs to a record", key);
        ArtRecord* r = &art_set.records[cursor->record];
        if (key[0] == 'f') {
            for (int i = 1; i < n; i++) {
                char name[ART_NAME_SIZE + 8];
                snprintf(name, sizeof name, "%s", w[i]);
                int times = 1;
                char* star = strchr(name, '*');
                if (star) {
                    *star = 0;
                    if (art_number(star + 1, 1, ART_MAX_FRAME_LIST, &times))
                        return art_fail(cursor, "bad repeat in %s", w[i]);
                }
                int pic = art_find_picture(name);
                if (pic < 0)
                    return art_fail(cursor, "unknown picture %s", name);
                for (int t = 0; t < times; t++) {
                    if (r->frame_count == art_set.max_frames) {
                        char text[64];
                        snprintf(text, sizeof text, "more than %d frames", art_set.max_frames);
                        return art_fail(cursor, "%s", text);
                    }
                    r->frames[r->frame_count++] = pic;
                }
            }
            return 0;
        }
        if (key[0] == 'd') {
            if (n != 2 || art_number(w[1], 1, 255, &r->delay))
                return art_fail(cursor, "delay takes a number 1 to 255");
            return 0;
        }
        if (art_set.kind != ART_STORES)
            return art_fail(cursor, "the base table has no loop");
        if (n != 3 || art_number(w[1], 0, 255, &r->loop_start) || art_number(w[2], 0, 255, &r->loop_end))
            return art_fail(cursor, "loop takes a first and a last frame");
        r->has_loop = 1;
        return 0;
    }
    return art_fail(cursor, "unknown keyword %s", key);
}

// Reads one source text (name is for messages); 0 ok, 1 with art_set.error.
inline int art_parse_text(const char* name, const char* text)
{
    ArtCursor cursor;
    memset(&cursor, 0, sizeof cursor);
    cursor.file = name;
    cursor.picture = -1;
    cursor.record = -1;
    for (int i = 0; i < 256; i++)
        cursor.legend[i] = -1;
    for (int i = 0; i < 16; i++) {
        cursor.legend[(unsigned char)"0123456789abcdef"[i]] = i;
        cursor.legend[(unsigned char)"0123456789ABCDEF"[i]] = i;
    }
    const char* p = text;
    char line[512];
    while (*p) {
        const char* end = strchr(p, '\n');
        size_t length = end ? (size_t)(end - p) : strlen(p);
        cursor.line++;
        if (length >= sizeof line)
            return art_fail(&cursor, "line too long");
        memcpy(line, p, length);
        line[length] = 0;
        p += length + (end ? 1 : 0);
        // Trim blanks (and a carriage return) at both ends.
        char* s = line;
        while (*s == ' ' || *s == '\t')
            s++;
        size_t l = strlen(s);
        while (l > 0 && (s[l - 1] == ' ' || s[l - 1] == '\t' || s[l - 1] == '\r'))
            s[--l] = 0;
        for (char* q = s; *q; q++)
            if ((unsigned char)*q < 32 && *q != '\t')
                return art_fail(&cursor, "control character in the source");
        if (*s == '#')
            continue;
        if (art_is_grid_line(&cursor, s)) {
            if (art_grid_row(&cursor, s))
                return 1;
            continue;
        }
        if (art_close_grid(&cursor))
            return 1;
        if (*s == 0)
            continue;
        if (art_keyword(&cursor, s))
            return 1;
    }
    cursor.line++;
    if (art_close_grid(&cursor) || art_close_record(&cursor))
        return 1;
    return 0;
}

inline int art_parse_file(const char* path)
{
    FILE* f = fopen(path, "rb");
    if (!f) {
        snprintf(art_set.error, sizeof art_set.error, "%s: cannot be opened", path);
        return 1;
    }
    static char text[ART_MAX_FILE + 1];
    size_t got = fread(text, 1, ART_MAX_FILE + 1, f);
    int bad = ferror(f);
    fclose(f);
    if (bad) {
        snprintf(art_set.error, sizeof art_set.error, "%s: cannot be read", path);
        return 1;
    }
    if (got > ART_MAX_FILE) {
        snprintf(art_set.error, sizeof art_set.error, "%s: larger than 1 MiB", path);
        return 1;
    }
    if (memchr(text, 0, got)) {
        snprintf(art_set.error, sizeof art_set.error, "%s: not a text file", path);
        return 1;
    }
    text[got] = 0;
    return art_parse_text(path, text);
}

// After all sources: every base-table kind needs a frame; numbers the
// pictures in the order of their first use and checks the count.
inline int art_finish(void)
{
    for (int i = 0; i < art_set.record_count; i++) {
        ArtRecord* r = &art_set.records[i];
        if (art_set.kind == ART_BASETAB && r->frame_count == 0) {
            char text[80];
            snprintf(text, sizeof text, "kind %d has no frames (every kind 0 to 20 needs at least one)", i);
            return art_fail(nullptr, "%s", text);
        }
    }
    art_set.used_count = 0;
    for (int i = 0; i < art_set.picture_count; i++)
        art_set.pictures[i].number = -1;
    for (int i = 0; i < art_set.record_count; i++) {
        ArtRecord* r = &art_set.records[i];
        for (int f = 0; f < r->frame_count; f++) {
            ArtPicture* pic = &art_set.pictures[r->frames[f]];
            if (pic->number >= 0)
                continue;
            if (art_set.used_count == art_set.max_pictures) {
                char text[160];
                snprintf(text, sizeof text, "%s:%d: more than %d distinct pictures are used (%s %d needs %s)",
                         r->file, r->line, art_set.max_pictures, art_set.record_word, i, pic->name);
                return art_fail(nullptr, "%s", text);
            }
            pic->number = art_set.used_count;
            art_set.used[art_set.used_count++] = r->frames[f];
        }
    }
    return 0;
}

// The icon image that draw_icon32 reads: per row 4 bytes of each plane 0
// to 3, the leftmost pixel in the most significant bit.
inline void art_encode_icon(const uint8_t* pixels, int rows, uint8_t* out)
{
    for (int y = 0; y < rows; y++)
        for (int plane = 0; plane < 4; plane++)
            for (int b = 0; b < 4; b++) {
                uint8_t byte = 0;
                for (int bit = 0; bit < 8; bit++)
                    if ((pixels[y * ART_WIDTH + b * 8 + bit] >> plane) & 1)
                        byte |= (uint8_t)(0x80 >> bit);
                out[y * 16 + plane * 4 + b] = byte;
            }
}

// The member bytes of the finished set; returns the length.
inline size_t art_encode_member(uint8_t* out)
{
    size_t at = 0;
    out[at++] = (uint8_t)art_set.used_count;
    for (int i = 0; i < art_set.record_count; i++) {
        ArtRecord* r = &art_set.records[i];
        out[at++] = (uint8_t)i;
        out[at++] = (uint8_t)r->frame_count;
        out[at++] = (uint8_t)(r->frame_count ? r->delay : 1);
        if (art_set.kind == ART_STORES) {
            out[at++] = (uint8_t)r->loop_start;
            out[at++] = (uint8_t)r->loop_end;
        }
        for (int f = 0; f < r->frame_count; f++) {
            int number = art_set.pictures[r->frames[f]].number;
            out[at++] = (uint8_t)(number & 0xFF);
            if (art_set.kind == ART_STORES)
                out[at++] = (uint8_t)(number >> 8);
        }
    }
    for (int k = 0; k < art_set.used_count; k++) {
        art_encode_icon(art_set.pictures[art_set.used[k]].pixels, art_set.rows, out + at);
        at += (size_t)art_set.rows * 16;
    }
    return at;
}

// Writes data to path through a temporary file and a rename, so that a
// failure leaves either the old file or none; 0 ok.
inline int art_write_file(const char* path, const uint8_t* data, size_t length)
{
    char temp[1024];
    if (snprintf(temp, sizeof temp, "%s.tmp", path) >= (int)sizeof temp) {
        snprintf(art_set.error, sizeof art_set.error, "%s: path too long", path);
        return 1;
    }
    FILE* f = fopen(temp, "wb");
    if (!f) {
        snprintf(art_set.error, sizeof art_set.error, "%.400s: cannot be created", temp);
        return 1;
    }
    int bad = fwrite(data, 1, length, f) != length;
    bad |= fflush(f) != 0;
    bad |= fclose(f) != 0;
    if (bad || rename(temp, path) != 0) {
        remove(temp);
        snprintf(art_set.error, sizeof art_set.error, "%s: cannot be written", path);
        return 1;
    }
    return 0;
}

// The whole builder: mkstores and mkbasetab are this with their kind.
// Usage: NAME -o OUTPUT SOURCE...; exit code 0 or 1.
inline int art_build_main(int kind, int argc, char** argv)
{
    const char* output = nullptr;
    int first = 1;
    if (argc >= 3 && strcmp(argv[1], "-o") == 0) {
        output = argv[2];
        first = 3;
    }
    if (!output || first >= argc) {
        fprintf(stderr, "usage: %s -o OUTPUT SOURCE...\n", argv[0]);
        return 1;
    }
    art_reset(kind);
    for (int i = first; i < argc; i++)
        if (art_parse_file(argv[i])) {
            fprintf(stderr, "%s: %s\n", argv[0], art_set.error);
            return 1;
        }
    if (art_finish()) {
        fprintf(stderr, "%s: %s\n", argv[0], art_set.error);
        return 1;
    }
    static uint8_t member[ART_MAX_MEMBER];
    size_t length = art_encode_member(member);
    if (art_write_file(output, member, length)) {
        fprintf(stderr, "%s: %s\n", argv[0], art_set.error);
        return 1;
    }
    return 0;
}
