// mkmsg: builds a message file (ESPAÑOL.MSG, ENGLISH.MSG, DEUTSCHE.MSG) from
// its UTF-8 source in data/messages/, checking it against the role table.
//
//   mkmsg --roles ROLES [--font TRAZO.FNT] [--out FILE.MSG] [--widths]
//         [--sheet STEM] SOURCE
//   mkmsg --roles ROLES --header FILE.h
//
// The source holds one numbered text per line:
//
//   # a comment
//   12   "Salir"
//   35   "Lunes, "
//
// Numbers run from 0 upwards, in order, each once. Inside the quotes \r is a
// CR (a new line on the graphic screen), \n a LF (a line end on the console),
// \t a TAB, \" a quote and \\ a backslash.
//
// The message file is the texts in code page 437, each ended by one NUL. A
// source that breaks a rule of the catalogue or of its role table is refused
// with one line per fault (file, line, message number, what is wrong), exit
// code 1, and no output file; an old output file is left as it was. The
// output is written under a temporary name and renamed when complete.
//
// With --header it writes instead the C++ header of the names that the role
// table gives its numbers (name=MSG_...), the one place the program's code
// takes its message numbers from.
//
// Exit codes: 0 built, 1 the source is refused, 2 usage, role table, font or
// file errors.

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "runtime/catalogue.h"
#include "screen/font_signature.h"

enum {
    TEXT_COUNT_MAX = CATALOGUE_ENTRIES - 1,  // one terminator per entry of the offset table
    ROLES_MAX = TEXT_COUNT_MAX,
    TEXT_BYTES_MAX = 512,     // one text, in code page 437, with its NUL
    MSG_FILE_LIMIT = 32768,   // the whole file stays below this
    CHECKS_MAX = 8,           // checks of one number
    ARGS_MAX = 4,
    SAMPLE_BYTES = 64,
    SOURCE_BYTES_MAX = 1 << 20,
    ERRORS_SHOWN_MAX = 200,
    STATUS_HINT_WIDTH = 620,  // hints are drawn at x 10 on the status line
    BOX_CLIP_RIGHT = 437,     // the message box cuts its text here
    BOX_LINES_MAX = 2,        // the box's button starts below the second line
    CONSOLE_COLUMNS = 79,
    DATE_BOX_X1 = 300,        // the date box of the top bar
    DATE_BOX_X2 = 529,
    NAME_BYTES_MAX = 48,      // a message's name, with its NUL
};

enum CheckKind {
    CHECK_LABEL, CHECK_BUTTON, CHECK_PANEL, CHECK_TEXT, CHECK_HINT, CHECK_BOX,
    CHECK_CONSOLE, CHECK_YES, CHECK_NO, CHECK_DATE, CHECK_UNUSED
};

struct RoleCheck {
    int kind;
    int limit;  // pixels (or characters for the console), where it applies
    int arg_count;
    char args[ARGS_MAX][SAMPLE_BYTES];  // code page 437
    char wrap[SAMPLE_BYTES];            // code page 437, empty for none
    int line;                           // line of the role table
};

struct Role {
    int defined;
    char format[64];  // the placeholder kinds in order, e.g. "s,ld"; "" none
    int format_line;
    int check_count;
    RoleCheck checks[CHECKS_MAX];
    char name[NAME_BYTES_MAX];  // its name in the program's code, "" for none
    int name_line;
};

struct Text {
    int present;
    int line;
    int length;
    char bytes[TEXT_BYTES_MAX];  // code page 437, NUL-terminated
};

static Role roles[ROLES_MAX];
// The numbers the program uses: 0 up to the highest one roles.txt names.
static int role_count;
static Text texts[TEXT_COUNT_MAX];
static int text_count;  // highest number + 1

static unsigned char font_data[65536];
static long font_size;
static int have_font;

static const char* source_name = "";
static const char* roles_name = "";
static int error_count;
static int show_widths;

// The sheet: every measured text drawn in the room it has, to look at.
struct SheetItem {
    int number;
    int width;
    int limit;
    char text[TEXT_BYTES_MAX];
};
enum { SHEET_ITEMS_MAX = 1200 };
static SheetItem sheet_items[SHEET_ITEMS_MAX];
static int sheet_count;

// ---------------------------------------------------------------------------
// Reporting
// ---------------------------------------------------------------------------

static void report(const char* file, int line, int number, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

static void report(const char* file, int line, int number, const char* format, ...)
{
    error_count++;
    if (error_count > ERRORS_SHOWN_MAX) {
        if (error_count == ERRORS_SHOWN_MAX + 1)
            std::fprintf(stderr, "%s: too many faults, the rest are not shown\n", file);
        return;
    }
    char what[512];
    va_list list;
    va_start(list, format);
    std::vsnprintf(what, sizeof what, format, list);
    va_end(list);
    if (line > 0 && number >= 0)
        std::fprintf(stderr, "%s:%d: message %d: %s\n", file, line, number, what);
    else if (line > 0)
        std::fprintf(stderr, "%s:%d: %s\n", file, line, what);
    else if (number >= 0)
        std::fprintf(stderr, "%s: message %d: %s\n", file, number, what);
    else
        std::fprintf(stderr, "%s: %s\n", file, what);
}

// The text as UTF-8 for a report, cut to a readable length.
static const char* show_text(const char* cp437)
{
    static char out[4][256];
    static int next;
    char* buffer = out[next];
    next = (next + 1) % 4;
    cp437_to_utf8(cp437, buffer, sizeof out[0]);
    return buffer;
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

// Reads a whole file into buffer (size bytes at most, plus a NUL); the length,
// or -1 when it cannot be read or is too long.
static long read_whole_file(const char* path, char* buffer, long size)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return -1;
    long length = (long)std::fread(buffer, 1, (size_t)size, file);
    int more = std::fgetc(file);
    int failed = std::ferror(file);
    std::fclose(file);
    if (failed || more != EOF)
        return -1;
    buffer[length] = 0;
    return length;
}

static int load_font_widths(const char* path)
{
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "%s: cannot open the font: %s\n", path, std::strerror(errno));
        return 1;
    }
    font_size = (long)std::fread(font_data, 1, sizeof font_data, file);
    std::fclose(file);
    if (font_size < 88 + 224 * 4) {
        std::fprintf(stderr, "%s: too short for a font (%ld bytes)\n", path, font_size);
        return 1;
    }
    if (std::memcmp(font_data, font_signature, sizeof font_signature) != 0) {
        std::fprintf(stderr, "%s: not the program's font (its signature differs)\n", path);
        return 1;
    }
    have_font = 1;
    return 0;
}

static int glyph_width(unsigned char code)
{
    if (code < 32)
        return 0;
    return font_data[88 + (code - 32) * 4] + 1;
}

// Width in pixels of a text drawn on one line (controls add nothing).
static int line_width(const char* text, int length)
{
    int width = 0;
    for (int i = 0; i < length; i++)
        width += glyph_width((unsigned char)text[i]);
    return width;
}

// ---------------------------------------------------------------------------
// Placeholders
// ---------------------------------------------------------------------------

// Finds the placeholders of a text. Appends their kinds ("s", "d", "ld", ...)
// to kinds, comma-separated, and their positions to starts/ends. Returns 0,
// or 1 with a reason when the text holds a % that is not a placeholder the
// program can fill.
static int scan_placeholders(const char* text, char* kinds, size_t kinds_size,
                             int* starts, int* ends, int max, int* count,
                             const char** reason)
{
    kinds[0] = 0;
    *count = 0;
    for (int i = 0; text[i]; i++) {
        if (text[i] != '%')
            continue;
        int start = i;
        i++;
        while (text[i] && std::strchr("-+ #0", text[i]))
            i++;
        if (text[i] == '*') {
            *reason = "a * width takes an argument the program does not pass";
            return 1;
        }
        while (text[i] >= '0' && text[i] <= '9')
            i++;
        if (text[i] == '.') {
            i++;
            if (text[i] == '*') {
                *reason = "a * precision takes an argument the program does not pass";
                return 1;
            }
            while (text[i] >= '0' && text[i] <= '9')
                i++;
        }
        char kind[8] = "";
        int kind_length = 0;
        while (text[i] == 'l' || text[i] == 'h') {
            if (kind_length < 2)
                kind[kind_length++] = text[i];
            else {
                *reason = "a placeholder with too many length letters";
                return 1;
            }
            i++;
        }
        char conversion = text[i];
        if (conversion == 0) {
            *reason = "a % at the end of the text";
            return 1;
        }
        if (conversion == '%') {
            *reason = "a literal % (%%): write the text without a percent sign";
            return 1;
        }
        if (conversion == 'n') {
            *reason = "a %n placeholder";
            return 1;
        }
        if (!std::strchr("diuxXcs", conversion)) {
            *reason = "a % that starts no known placeholder";
            return 1;
        }
        if (conversion == 'i')
            conversion = 'd';
        kind[kind_length++] = conversion;
        kind[kind_length] = 0;
        if (*count < max) {
            starts[*count] = start;
            ends[*count] = i + 1;
        }
        (*count)++;
        if (kinds[0])
            std::strncat(kinds, ",", kinds_size - std::strlen(kinds) - 1);
        std::strncat(kinds, kind, kinds_size - std::strlen(kinds) - 1);
    }
    return 0;
}

// Turns a FORMAT column of the role table ("-", "%s%ld") into kinds ("s,ld").
static int parse_role_format(const char* column, char* kinds, size_t size)
{
    kinds[0] = 0;
    if (std::strcmp(column, "-") == 0)
        return 0;
    int starts[ARGS_MAX], ends[ARGS_MAX], count;
    const char* reason = "";
    if (scan_placeholders(column, kinds, size, starts, ends, ARGS_MAX, &count, &reason))
        return 1;
    // Nothing but placeholders.
    int covered = 0;
    for (int k = 0; k < count && k < ARGS_MAX; k++)
        covered += ends[k] - starts[k];
    return count == 0 || count > ARGS_MAX || covered != (int)std::strlen(column);
}

// Puts the sample values into the placeholders of text: out gets the text as
// the program would show it.
static void fill_placeholders(const char* text, const RoleCheck* check, char* out, size_t size)
{
    char kinds[64];
    int starts[ARGS_MAX], ends[ARGS_MAX], count;
    const char* reason = "";
    if (check->arg_count == 0 ||
        scan_placeholders(text, kinds, sizeof kinds, starts, ends, ARGS_MAX, &count, &reason) ||
        count > ARGS_MAX) {
        std::snprintf(out, size, "%s", text);
        return;
    }
    size_t used = 0;
    int from = 0;
    for (int k = 0; k <= count; k++) {
        int until = k < count ? starts[k] : (int)std::strlen(text);
        for (int i = from; i < until && used + 1 < size; i++)
            out[used++] = text[i];
        if (k < count) {
            const char* value = k < check->arg_count ? check->args[k] : "";
            for (int i = 0; value[i] && used + 1 < size; i++)
                out[used++] = value[i];
            from = ends[k];
        }
    }
    out[used] = 0;
}

// ---------------------------------------------------------------------------
// Role table
// ---------------------------------------------------------------------------

// Splits a line into blank-separated tokens; a double-quoted stretch belongs
// to its token; '#' outside quotes starts a comment. Returns the count, or
// -1 for an unclosed quote.
static int split_tokens(char* line, char** tokens, int max)
{
    int count = 0;
    char* p = line;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (*p == 0 || *p == '#')
            return count;
        if (count == max)
            return max + 1;
        tokens[count++] = p;
        char* out = p;
        int quoted = 0;
        while (*p && (quoted || (*p != ' ' && *p != '\t' && *p != '#'))) {
            if (*p == '"') {
                quoted = !quoted;
                p++;
                continue;
            }
            *out++ = *p++;
        }
        if (quoted)
            return -1;
        char stop = *p;
        if (*p)
            p++;
        *out = 0;
        if (stop == '#' || stop == 0)
            return count;
    }
}

// Parses "12", "21-30" or "56,58,60" into a list of numbers.
static int parse_numbers(const char* token, int* numbers, int max, int* count)
{
    *count = 0;
    const char* p = token;
    while (*p) {
        char* end;
        long first = std::strtol(p, &end, 10);
        if (end == p || first < 0)
            return 1;
        long last = first;
        p = end;
        if (*p == '-') {
            p++;
            last = std::strtol(p, &end, 10);
            if (end == p || last < first)
                return 1;
            p = end;
        }
        for (long n = first; n <= last; n++) {
            if (*count == max)
                return 1;
            numbers[(*count)++] = (int)n;
        }
        if (*p == ',')
            p++;
        else if (*p)
            return 1;
    }
    return *count == 0;
}

static int parse_span(const char* value, int* limit, int margin)
{
    char* end;
    long x1 = std::strtol(value, &end, 10);
    if (end == value || *end != '-')
        return 1;
    const char* second = end + 1;
    long x2 = std::strtol(second, &end, 10);
    if (end == second || *end || x2 <= x1)
        return 1;
    *limit = (int)(x2 - x1 - margin);
    return 0;
}

static int to_cp437(const char* utf8, char* out, size_t size)
{
    return utf8_to_cp437(utf8, out, size, 0) != 0 || std::strlen(utf8) >= size;
}

static int parse_check(const char* token, RoleCheck* check, int line)
{
    std::memset(check, 0, sizeof *check);
    check->line = line;
    char name[32];
    std::snprintf(name, sizeof name, "%s", token);
    char* value = std::strchr(name, '=');
    if (value)
        *value++ = 0;
    struct { const char* name; int kind; int needs_value; } names[] = {
        {"label", CHECK_LABEL, 1}, {"button", CHECK_BUTTON, 1}, {"panel", CHECK_PANEL, 1},
        {"text", CHECK_TEXT, 1}, {"hint", CHECK_HINT, 0}, {"box", CHECK_BOX, 0},
        {"console", CHECK_CONSOLE, 0}, {"yes", CHECK_YES, 0}, {"no", CHECK_NO, 0},
        {"date", CHECK_DATE, 0}, {"unused", CHECK_UNUSED, 0},
    };
    for (auto& entry : names) {
        if (std::strcmp(name, entry.name) != 0)
            continue;
        if (entry.needs_value != (value != nullptr))
            return 1;
        check->kind = entry.kind;
        switch (entry.kind) {
        case CHECK_LABEL:
        case CHECK_PANEL:
            return parse_span(value, &check->limit, 6);
        case CHECK_BUTTON:
            return parse_span(value, &check->limit, 4);
        case CHECK_TEXT: {
            char* end;
            check->limit = (int)std::strtol(value, &end, 10);
            return end == value || *end || check->limit <= 0;
        }
        case CHECK_HINT:
            check->limit = STATUS_HINT_WIDTH;
            return 0;
        case CHECK_CONSOLE:
            check->limit = CONSOLE_COLUMNS;
            return 0;
        case CHECK_DATE:
            check->limit = DATE_BOX_X2 - DATE_BOX_X1 - 6;
            return 0;
        default:
            return 0;
        }
    }
    return 2;  // not a check: maybe an option of the line
}

static int apply_options(char** tokens, int count, RoleCheck* checks, int check_count)
{
    for (int t = 0; t < count; t++) {
        char* token = tokens[t];
        if (std::strncmp(token, "args=", 5) == 0) {
            char* rest = token + 5;
            int n = 0;
            for (char* piece = rest; piece; n++) {
                char* bar = std::strchr(piece, '|');
                if (bar)
                    *bar = 0;
                if (n == ARGS_MAX)
                    return 1;
                for (int c = 0; c < check_count; c++)
                    if (to_cp437(piece, checks[c].args[n], SAMPLE_BYTES))
                        return 1;
                piece = bar ? bar + 1 : nullptr;
            }
            for (int c = 0; c < check_count; c++)
                checks[c].arg_count = n;
        } else if (std::strncmp(token, "wrap=", 5) == 0) {
            const char* wrap = token + 5;
            const char* hole = std::strstr(wrap, "%s");
            if (!hole || std::strstr(hole + 2, "%") || std::strchr(wrap, '%') != hole)
                return 1;
            for (int c = 0; c < check_count; c++)
                if (to_cp437(wrap, checks[c].wrap, SAMPLE_BYTES))
                    return 1;
        } else {
            return 1;
        }
    }
    return 0;
}

// A message's name: MSG_ and words of capitals and digits joined by single
// underscores, e.g. MSG_CANNOT_OPEN.
static int is_message_name(const char* name)
{
    size_t length = std::strlen(name);
    if (std::strncmp(name, "MSG_", 4) != 0 || length == 4 || length >= NAME_BYTES_MAX)
        return 0;
    for (size_t i = 4; i < length; i++) {
        char c = name[i];
        if (c == '_') {
            if (name[i - 1] == '_' || i + 1 == length)
                return 0;
        } else if (!(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9')) {
            return 0;
        }
    }
    return 1;
}

// Takes the name=NAME option out of the line's options; *name is null when
// the line gives none. 1 when it gives more than one.
static int take_name(char** tokens, int* count, const char** name)
{
    *name = nullptr;
    int kept = 0;
    for (int t = 0; t < *count; t++) {
        if (std::strncmp(tokens[t], "name=", 5) != 0) {
            tokens[kept++] = tokens[t];
            continue;
        }
        if (*name)
            return 1;
        *name = tokens[t] + 5;
    }
    *count = kept;
    return 0;
}

// Gives the first number of a role line its name: each name is one number's
// and each number has at most one.
static void give_name(const char* path, int line_number, int number, const char* name)
{
    if (!is_message_name(name)) {
        report(path, line_number, number, "bad name '%s': MSG_ and capitals, digits and single underscores, "
               "at most %d characters", name, NAME_BYTES_MAX - 1);
        return;
    }
    Role* role = &roles[number];
    if (role->name[0]) {
        report(path, line_number, number, "named %s already on line %d", role->name, role->name_line);
        return;
    }
    for (int other = 0; other < ROLES_MAX; other++) {
        if (std::strcmp(roles[other].name, name) == 0) {
            report(path, line_number, number, "the name %s is message %d's already (line %d)", name, other,
                   roles[other].name_line);
            return;
        }
    }
    std::snprintf(role->name, sizeof role->name, "%s", name);
    role->name_line = line_number;
}

static int load_roles(const char* path)
{
    static char buffer[SOURCE_BYTES_MAX + 1];
    long length = read_whole_file(path, buffer, SOURCE_BYTES_MAX);
    if (length < 0) {
        std::fprintf(stderr, "%s: cannot read the role table\n", path);
        return 1;
    }
    int faults = error_count;
    int line_number = 0;
    char* line = buffer;
    while (line && *line) {
        char* next = std::strchr(line, '\n');
        if (next)
            *next++ = 0;
        line_number++;
        size_t n = std::strlen(line);
        if (n && line[n - 1] == '\r')
            line[n - 1] = 0;

        char* tokens[32];
        int count = split_tokens(line, tokens, 32);
        if (count < 0 || count > 32) {
            report(path, line_number, -1, "cannot read this line");
        } else if (count > 0 && count < 3) {
            report(path, line_number, -1, "a role needs NUMBERS FORMAT CHECK...");
        } else if (count > 0) {
            int numbers[ROLES_MAX];
            int number_count;
            char kinds[64];
            RoleCheck checks[CHECKS_MAX];
            int check_count = 0;
            int bad = 0;
            if (parse_numbers(tokens[0], numbers, ROLES_MAX, &number_count)) {
                report(path, line_number, -1, "bad numbers '%s'", tokens[0]);
                bad = 1;
            }
            if (!bad && parse_role_format(tokens[1], kinds, sizeof kinds)) {
                report(path, line_number, -1, "bad format '%s'", tokens[1]);
                bad = 1;
            }
            int t = 2;
            for (; !bad && t < count; t++) {
                if (check_count == CHECKS_MAX) {
                    report(path, line_number, -1, "too many checks");
                    bad = 1;
                    break;
                }
                int result = parse_check(tokens[t], &checks[check_count], line_number);
                if (result == 2)
                    break;
                if (result) {
                    report(path, line_number, -1, "bad check '%s'", tokens[t]);
                    bad = 1;
                }
                check_count++;
            }
            if (!bad && check_count == 0) {
                report(path, line_number, -1, "no check given");
                bad = 1;
            }
            const char* name = nullptr;
            int option_count = count - t;
            if (!bad && take_name(tokens + t, &option_count, &name)) {
                report(path, line_number, -1, "more than one name=");
                bad = 1;
            }
            if (!bad && apply_options(tokens + t, option_count, checks, check_count)) {
                report(path, line_number, -1, "bad option among '%s'...", tokens[t]);
                bad = 1;
            }
            for (int k = 0; !bad && k < number_count; k++) {
                int number = numbers[k];
                if (number >= ROLES_MAX) {
                    report(path, line_number, number, "beyond %d: the catalogue has room for %d texts",
                           ROLES_MAX - 1, ROLES_MAX);
                    break;
                }
                if (number + 1 > role_count)
                    role_count = number + 1;
                Role* role = &roles[number];
                if (role->defined && std::strcmp(role->format, kinds) != 0) {
                    report(path, line_number, number,
                           "format differs from line %d", role->format_line);
                    break;
                }
                if (role->check_count + check_count > CHECKS_MAX) {
                    report(path, line_number, number, "too many checks");
                    break;
                }
                if (!role->defined) {
                    role->defined = 1;
                    std::snprintf(role->format, sizeof role->format, "%s", kinds);
                    role->format_line = line_number;
                }
                for (int c = 0; c < check_count; c++) {
                    if (checks[c].arg_count == 0 && kinds[0] &&
                        checks[c].kind != CHECK_UNUSED && checks[c].kind != CHECK_BOX) {
                        // Formats are measured as shown, so they need samples
                        // (a box may also show a format unfilled).
                        report(path, line_number, number, "a format needs args= to be measured");
                        bad = 1;
                    }
                    role->checks[role->check_count++] = checks[c];
                }
            }
            if (!bad && name && numbers[0] < ROLES_MAX)
                give_name(path, line_number, numbers[0], name);
        }
        line = next;
    }
    for (int number = 0; number < role_count; number++)
        if (!roles[number].defined)
            report(path, 0, number, "no role given");
    return error_count != faults;
}

// ---------------------------------------------------------------------------
// Source
// ---------------------------------------------------------------------------

// Decodes one UTF-8 character at p; its length, or 0 when the bytes are not
// UTF-8.
static int decode_utf8(const unsigned char* p, uint32_t* ch)
{
    if (p[0] < 0x80) {
        *ch = p[0];
        return 1;
    }
    int length;
    uint32_t value;
    if ((p[0] & 0xE0) == 0xC0) {
        length = 2;
        value = p[0] & 0x1F;
    } else if ((p[0] & 0xF0) == 0xE0) {
        length = 3;
        value = p[0] & 0x0F;
    } else if ((p[0] & 0xF8) == 0xF0) {
        length = 4;
        value = p[0] & 0x07;
    } else {
        return 0;
    }
    for (int i = 1; i < length; i++) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }
    static const uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *ch = value;
    return length;
}

// Parses the quoted text that starts at p (just after the opening quote) into
// text->bytes. Returns the position after the closing quote, or null after
// reporting what is wrong.
static const char* parse_quoted(const char* p, Text* text, int number, int line)
{
    int length = 0;
    for (;;) {
        unsigned char c = (unsigned char)*p;
        int code;
        if (c == 0 || c == '\n' || c == '\r') {
            report(source_name, line, number, "the text has no closing quote");
            return nullptr;
        }
        if (c == '"') {
            p++;
            break;
        }
        if (c == '\\') {
            switch (p[1]) {
            case 'r': code = 13; break;
            case 'n': code = 10; break;
            case 't': code = 9; break;
            case '"': code = '"'; break;
            case '\\': code = '\\'; break;
            default:
                report(source_name, line, number, "unknown escape '\\%c' (use \\r, \\n, \\t, \\\" or \\\\)",
                       p[1] ? p[1] : ' ');
                return nullptr;
            }
            p += 2;
        } else if (c < 32 || c == 127) {
            report(source_name, line, number,
                   "a raw control character (code %d) in the text: write \\r, \\n or \\t", c);
            return nullptr;
        } else {
            uint32_t ch;
            int used = decode_utf8((const unsigned char*)p, &ch);
            if (used == 0) {
                report(source_name, line, number, "the text is not valid UTF-8");
                return nullptr;
            }
            code = ch < 128 ? (int)ch : cp437_from_unicode(ch);
            if (code < 0) {
                char shown[8] = "";
                std::memcpy(shown, p, (size_t)used);
                report(source_name, line, number,
                       "'%s' (U+%04X) has no code in code page 437", shown, (unsigned)ch);
                return nullptr;
            }
            if (code < 32 || code == 127) {
                char shown[8] = "";
                std::memcpy(shown, p, (size_t)used);
                report(source_name, line, number,
                       "'%s' (U+%04X) is a control code (%d) in code page 437", shown,
                       (unsigned)ch, code);
                return nullptr;
            }
            p += used;
        }
        if (length + 1 >= TEXT_BYTES_MAX) {
            report(source_name, line, number, "the text is longer than %d bytes", TEXT_BYTES_MAX - 1);
            return nullptr;
        }
        text->bytes[length++] = (char)code;
    }
    text->bytes[length] = 0;
    text->length = length;
    return p;
}

static int load_source(const char* path)
{
    static char buffer[SOURCE_BYTES_MAX + 1];
    long length = read_whole_file(path, buffer, SOURCE_BYTES_MAX);
    if (length < 0) {
        std::fprintf(stderr, "%s: cannot read the source (missing or larger than %d bytes)\n",
                     path, SOURCE_BYTES_MAX);
        return 2;
    }
    // A NUL byte in a text would end it early in the message file: the
    // loader takes NUL as the end of a text, so the rest would become a text
    // of its own (or, next to the terminator, two NULs in a row) and every
    // later number would shift. Report it here, where the line is known, and
    // read on with a blank in its place.
    long line_start = 0;
    int line_at = 1;
    for (long i = 0; i < length; i++) {
        if (buffer[i] == '\n') {
            line_start = i + 1;
            line_at++;
        } else if (buffer[i] == 0) {
            int number = -1;
            long j = line_start;
            while (j < length && (buffer[j] == ' ' || buffer[j] == '\t'))
                j++;
            if (j < length && buffer[j] >= '0' && buffer[j] <= '9')
                number = std::atoi(buffer + j);
            report(path, line_at, number,
                   "a NUL byte in the text: with the NUL that ends it, two NULs in a row, "
                   "and every later number would shift");
            buffer[i] = ' ';
        }
    }
    if (length >= 3 && std::memcmp(buffer, "\xEF\xBB\xBF", 3) == 0)
        std::memset(buffer, ' ', 3);
    int line_number = 0;
    int last_number = -1;
    const char* line = buffer;
    while (*line) {
        line_number++;
        const char* end = std::strchr(line, '\n');
        const char* next = end ? end + 1 : line + std::strlen(line);
        const char* p = line;
        while (*p == ' ' || *p == '\t')
            p++;
        if (*p == '#' || *p == '\n' || *p == 0 || (*p == '\r' && p[1] == '\n')) {
            line = next;
            continue;
        }
        if (*p < '0' || *p > '9') {
            report(path, line_number, -1, "a line must start with a message number (or # for a comment)");
            line = next;
            continue;
        }
        long number = 0;
        while (*p >= '0' && *p <= '9') {
            if (number < 100000)
                number = number * 10 + (*p - '0');
            p++;
        }
        if (*p != ' ' && *p != '\t') {
            report(path, line_number, -1, "a blank must follow the message number");
            line = next;
            continue;
        }
        while (*p == ' ' || *p == '\t')
            p++;
        if (number >= TEXT_COUNT_MAX) {
            report(path, line_number, (int)number,
                   "beyond %d: the catalogue has room for %d texts", TEXT_COUNT_MAX - 1, TEXT_COUNT_MAX);
            line = next;
            continue;
        }
        Text* text = &texts[number];
        if (text->present) {
            report(path, line_number, (int)number, "duplicate number (first at line %d)", text->line);
            line = next;
            continue;
        }
        if (number < last_number) {
            report(path, line_number, (int)number, "out of order (after message %d)", last_number);
            line = next;
            continue;
        }
        if (*p != '"') {
            report(path, line_number, (int)number, "the text must be in double quotes");
            line = next;
            continue;
        }
        Text parsed;
        std::memset(&parsed, 0, sizeof parsed);
        const char* after = parse_quoted(p + 1, &parsed, (int)number, line_number);
        if (after) {
            while (*after == ' ' || *after == '\t')
                after++;
            if (*after == '\r' && after[1] == '\n')
                after++;
            if (*after != '#' && *after != '\n' && *after != 0) {
                report(path, line_number, (int)number, "something follows the closing quote");
                after = nullptr;
            }
        }
        *text = parsed;
        text->present = 1;
        text->line = line_number;
        last_number = (int)number;
        if (number + 1 > text_count)
            text_count = (int)number + 1;
        if (after && parsed.length == 0)
            report(path, line_number, (int)number, "empty text: every number needs a text");
        line = next;
    }
    if (text_count < role_count)
        text_count = role_count;
    for (int number = 0; number < text_count; number++)
        if (!texts[number].present)
            report(path, 0, number, "missing: every number from 0 to %d needs a text", text_count - 1);
    return 0;
}

// ---------------------------------------------------------------------------
// Checks
// ---------------------------------------------------------------------------

static const char* check_name(int kind)
{
    switch (kind) {
    case CHECK_LABEL: return "label";
    case CHECK_BUTTON: return "button";
    case CHECK_PANEL: return "panel title";
    case CHECK_TEXT: return "text";
    case CHECK_HINT: return "status line hint";
    case CHECK_BOX: return "message box text";
    case CHECK_CONSOLE: return "console text";
    case CHECK_YES: return "yes button";
    case CHECK_NO: return "no button";
    case CHECK_DATE: return "date name";
    default: return "unused text";
    }
}

static void note_width(int number, const char* shown, int width, int limit, const char* what)
{
    if (sheet_count < SHEET_ITEMS_MAX) {
        SheetItem* item = &sheet_items[sheet_count++];
        item->number = number;
        item->width = width;
        item->limit = limit;
        int length = 0;
        for (int i = 0; shown[i] && shown[i] != '\r' && length + 1 < TEXT_BYTES_MAX; i++)
            item->text[length++] = shown[i];
        item->text[length] = 0;
    }
    if (show_widths)
        std::printf("%3d %4d/%-4d %-17s %s\n", number, width, limit, what, show_text(shown));
}

// Refuses the controls that a check does not allow.
static int check_controls(int number, const Text* text, int kind)
{
    int allow_cr = kind == CHECK_BOX || kind == CHECK_UNUSED;
    int allow_lf = kind == CHECK_CONSOLE || kind == CHECK_UNUSED;
    int allow_tab = kind == CHECK_UNUSED;
    for (int i = 0; i < text->length; i++) {
        unsigned char c = (unsigned char)text->bytes[i];
        const char* name = nullptr;
        if (c == 13 && !allow_cr)
            name = "CR (\\r)";
        else if (c == 10 && !allow_lf)
            name = "LF (\\n)";
        else if (c == 9 && !allow_tab)
            name = "TAB (\\t)";
        if (name) {
            report(source_name, text->line, number, "a %s has no place in a %s", name, check_name(kind));
            return 1;
        }
    }
    return 0;
}

static void run_check(int number, const Text* text, const RoleCheck* check)
{
    if (check_controls(number, text, check->kind))
        return;

    char filled[TEXT_BYTES_MAX * 2];
    fill_placeholders(text->bytes, check, filled, sizeof filled);
    char shown[TEXT_BYTES_MAX * 2 + SAMPLE_BYTES * 2];
    if (check->wrap[0]) {
        const char* hole = std::strstr(check->wrap, "%s");
        std::snprintf(shown, sizeof shown, "%.*s%s%s", (int)(hole - check->wrap), check->wrap,
                      filled, hole + 2);
    } else {
        std::snprintf(shown, sizeof shown, "%s", filled);
    }
    int length = (int)std::strlen(shown);

    switch (check->kind) {
    case CHECK_YES:
    case CHECK_NO:
        if (text->bytes[0] < 'A' || text->bytes[0] > 'Z')
            report(source_name, text->line, number,
                   "the first character of the %s is its key: it must be a letter A to Z",
                   check_name(check->kind));
        return;
    case CHECK_CONSOLE: {
        int column = 0;
        for (int i = 0; i <= length; i++) {
            if (i == length || shown[i] == '\n') {
                if (column > check->limit) {
                    report(source_name, text->line, number,
                           "a console line of %d characters (at most %d): \"%s\"", column,
                           check->limit, show_text(shown));
                    return;
                }
                column = 0;
            } else {
                column++;
            }
        }
        return;
    }
    case CHECK_UNUSED:
    case CHECK_DATE:
        return;  // the date is checked as a whole
    default:
        break;
    }

    if (!have_font)
        return;

    if (check->kind == CHECK_BOX) {
        int total = line_width(shown, length);  // a CR does not end a line when measured
        int x = total <= 233 ? 320 - total / 2 : 203;
        int lines = 0;
        int start = 0;
        for (int i = 0; i <= length; i++) {
            if (i < length && shown[i] != '\r')
                continue;
            lines++;
            int width = line_width(shown + start, i - start);
            note_width(number, shown + start, width, BOX_CLIP_RIGHT + 1 - x, check_name(check->kind));
            if (x + width - 1 > BOX_CLIP_RIGHT)
                report(source_name, text->line, number,
                       "%d pixels wide from x %d: the message box cuts it at x %d: \"%s\"",
                       width, x, BOX_CLIP_RIGHT, show_text(shown));
            start = i + 1;
        }
        if (lines > BOX_LINES_MAX)
            report(source_name, text->line, number,
                   "%d lines: the message box has room for %d", lines, BOX_LINES_MAX);
        return;
    }

    int width = line_width(shown, length);
    note_width(number, shown, width, check->limit, check_name(check->kind));
    if (width > check->limit)
        report(source_name, text->line, number, "%d pixels wide, the %s has room for %d: \"%s\"",
               width, check_name(check->kind), check->limit, show_text(shown));
}

static void check_placeholders(int number, const Text* text)
{
    char kinds[64];
    int starts[ARGS_MAX], ends[ARGS_MAX], count;
    const char* reason = "";
    if (scan_placeholders(text->bytes, kinds, sizeof kinds, starts, ends, ARGS_MAX, &count, &reason)) {
        report(source_name, text->line, number, "%s", reason);
        return;
    }
    const char* wanted = roles[number].format;
    if (std::strcmp(kinds, wanted) != 0) {
        char have_list[80], want_list[80];
        std::snprintf(have_list, sizeof have_list, "%s", kinds[0] ? kinds : "none");
        std::snprintf(want_list, sizeof want_list, "%s", wanted[0] ? wanted : "none");
        report(source_name, text->line, number,
               "placeholders (%s) differ from what the program passes (%s)", have_list, want_list);
    }
}

static void check_date_names(void)
{
    int widest_weekday = 0, widest_month = 0, widest_day = 0, widest_year = 0;
    for (int number = 35; number <= 41; number++) {
        int width = line_width(texts[number].bytes, texts[number].length);
        if (width > widest_weekday)
            widest_weekday = width;
    }
    for (int number = 42; number <= 53; number++) {
        int width = line_width(texts[number].bytes, texts[number].length);
        if (width > widest_month)
            widest_month = width;
    }
    char digits[16];
    for (int day = 1; day <= 31; day++) {
        std::snprintf(digits, sizeof digits, "%d", day);
        int width = line_width(digits, (int)std::strlen(digits));
        if (width > widest_day)
            widest_day = width;
    }
    for (int year = 1980; year <= 2099; year++) {
        std::snprintf(digits, sizeof digits, "%d", year);
        int width = line_width(digits, (int)std::strlen(digits));
        if (width > widest_year)
            widest_year = width;
    }
    int total = widest_weekday + widest_day + widest_month + widest_year;
    int limit = DATE_BOX_X2 - DATE_BOX_X1 - 6;
    if (show_widths)
        std::printf("date %4d/%-4d longest weekday, day, month and year\n", total, limit);
    if (total > limit)
        report(source_name, texts[35].line, -1,
               "the longest date (weekday %d + day %d + month %d + year %d pixels) is %d pixels "
               "wide: the date box has room for %d",
               widest_weekday, widest_day, widest_month, widest_year, total, limit);
}

static void check_texts(void)
{
    for (int number = 0; number < role_count; number++) {
        const Text* text = &texts[number];
        if (!text->present || text->length == 0)
            continue;
        check_placeholders(number, text);
        for (int c = 0; c < roles[number].check_count; c++)
            run_check(number, text, &roles[number].checks[c]);
    }
    // Texts beyond the program's numbers are never shown.
    int yes = -1, no = -1;
    for (int number = 0; number < role_count; number++) {
        for (int c = 0; c < roles[number].check_count; c++) {
            if (roles[number].checks[c].kind == CHECK_YES)
                yes = number;
            if (roles[number].checks[c].kind == CHECK_NO)
                no = number;
        }
    }
    if (yes >= 0 && no >= 0 && texts[yes].length > 0 && texts[no].length > 0 &&
        texts[yes].bytes[0] == texts[no].bytes[0])
        report(source_name, texts[no].line, no,
               "the yes and no keys are the same letter '%c' (messages %d and %d)",
               texts[no].bytes[0], yes, no);
    int has_date = 0;
    for (int number = 35; number <= 53; number++)
        for (int c = 0; c < roles[number].check_count; c++)
            has_date |= roles[number].checks[c].kind == CHECK_DATE;
    if (has_date && have_font && error_count == 0)
        check_date_names();
}

// ---------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------

// Writes the bytes under a temporary name beside path and renames that over
// path when complete: 0, or 2 (told) with path left as it was.
static int write_replacing(const char* path, const char* bytes, long size)
{
    char temporary[4096];
    std::snprintf(temporary, sizeof temporary, "%s.tmp", path);
    FILE* file = std::fopen(temporary, "wb");
    if (!file) {
        std::fprintf(stderr, "%s: cannot create: %s\n", temporary, std::strerror(errno));
        return 2;
    }
    int failed = std::fwrite(bytes, 1, (size_t)size, file) != (size_t)size;
    failed |= std::fflush(file) != 0;
    failed |= std::fclose(file) != 0;
    if (failed || std::rename(temporary, path) != 0) {
        std::fprintf(stderr, "%s: cannot write: %s\n", path, std::strerror(errno));
        std::remove(temporary);
        return 2;
    }
    return 0;
}

static int write_message_file(const char* path)
{
    static char image[MSG_FILE_LIMIT];
    long size = 0;
    for (int number = 0; number < text_count; number++) {
        const Text* text = &texts[number];
        if (size + text->length + 1 >= MSG_FILE_LIMIT) {
            report(source_name, 0, number, "the message file would reach %d bytes (it must stay below)",
                   MSG_FILE_LIMIT);
            return 1;
        }
        std::memcpy(image + size, text->bytes, (size_t)text->length);
        size += text->length;
        image[size++] = 0;
    }
    // The loader's rules: no two NULs in a row, the last byte a NUL, at most
    // as many terminators as the offset table has room for.
    int terminators = 0;
    for (long i = 0; i < size; i++) {
        if (image[i] == 0) {
            terminators++;
            if (i + 1 < size && image[i + 1] == 0) {
                report(source_name, 0, terminators, "two NULs in a row");
                return 1;
            }
        }
    }
    if (terminators > TEXT_COUNT_MAX || size == 0 || image[size - 1] != 0) {
        report(source_name, 0, -1, "%d texts: the catalogue has room for %d", terminators, TEXT_COUNT_MAX);
        return 1;
    }
    if (!path)
        return 0;
    return write_replacing(path, image, size);
}

// ---------------------------------------------------------------------------
// Sheet
// ---------------------------------------------------------------------------

enum { SHEET_WIDTH = 960, SHEET_HEIGHT = 720, SHEET_ROW = 18, SHEET_CELL = 320 };

static uint8_t sheet[SHEET_HEIGHT][SHEET_WIDTH];

static void sheet_fill(int x1, int y1, int x2, int y2, uint8_t colour)
{
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++)
            if (x >= 0 && y >= 0 && x < SHEET_WIDTH && y < SHEET_HEIGHT)
                sheet[y][x] = colour;
}

// Draws a text as the program does: glyph tops on y, each glyph advancing
// the pen by its width.
static int sheet_text(const char* text, int x, int y, uint8_t colour)
{
    for (int i = 0; text[i]; i++) {
        unsigned char code = (unsigned char)text[i];
        if (code < 32)
            continue;
        const unsigned char* entry = &font_data[88 + (code - 32) * 4];
        int width = entry[0] + 1, height = entry[1] + 1;
        long at = 989 + entry[2] * 256L + entry[3];
        for (int row = 0; row < height; row++)
            for (int column = 0; column < width; column++)
                if (at + row * width + column < font_size &&
                    font_data[at + row * width + column] == 15 && x + column >= 0 &&
                    x + column < SHEET_WIDTH && y + row < SHEET_HEIGHT)
                    sheet[y + row][x + column] = colour;
        x += width;
    }
    return x;
}

// Pages of SHEET_WIDTH x SHEET_HEIGHT: each measured text on a grey face as
// wide as its room, with its number in front; narrow ones three to a row.
static int write_sheet(const char* stem)
{
    static const uint8_t palette[16 * 3] = {
        0, 0, 0, 0, 0, 170, 0, 170, 0, 0, 170, 170, 170, 0, 0, 170, 0, 170, 170, 85, 0,
        180, 180, 180, 85, 85, 85, 85, 85, 255, 85, 255, 85, 85, 255, 255, 255, 85, 85,
        255, 85, 255, 255, 255, 85, 255, 255, 255,
    };
    int page = 0;
    int item = 0;
    while (item < sheet_count) {
        std::memset(sheet, 15, sizeof sheet);
        int y = 4, column = 0;
        while (item < sheet_count) {
            const SheetItem* it = &sheet_items[item];
            int wide = it->limit + 40 > SHEET_CELL;
            if (wide && column > 0) {
                column = 0;
                y += SHEET_ROW;
            }
            if (y + SHEET_ROW > SHEET_HEIGHT)
                break;
            int x = column * SHEET_CELL + 4;
            char number[8];
            std::snprintf(number, sizeof number, "%d", it->number);
            sheet_text(number, x, y + 1, 8);
            x += 32;
            sheet_fill(x - 1, y - 1, x + it->limit, y + 16, 0);
            sheet_fill(x, y, x + it->limit - 1, y + 15, 7);
            sheet_text(it->text, x, y + 1, it->width > it->limit ? 12 : 0);
            item++;
            if (wide || ++column == 3) {
                column = 0;
                y += SHEET_ROW;
            }
        }
        char path[4096];
        std::snprintf(path, sizeof path, "%s-%d.png", stem, ++page);
        if (write_png_indexed(path, SHEET_WIDTH, SHEET_HEIGHT, &sheet[0][0], palette, 16)) {
            std::fprintf(stderr, "%s: cannot write the sheet\n", path);
            return 2;
        }
        std::printf("%s\n", path);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Header of the names
// ---------------------------------------------------------------------------

static int write_header(const char* path)
{
    static char text[ROLES_MAX * (NAME_BYTES_MAX + 16) + 512];
    int size = std::snprintf(text, sizeof text,
                             "// The numbers of the messages that the program's code names, written by\n"
                             "// tools/mkmsg from the names in data/messages/roles.txt: give or change a\n"
                             "// name there, not here.\n"
                             "#pragma once\n"
                             "\n"
                             "enum {\n");
    for (int number = 0; number < role_count; number++)
        if (roles[number].name[0])
            size += std::snprintf(text + size, sizeof text - (size_t)size, "    %s = %d,\n", roles[number].name,
                                  number);
    size += std::snprintf(text + size, sizeof text - (size_t)size, "};\n");
    return write_replacing(path, text, size);
}

static void print_usage(void)
{
    std::fprintf(stderr,
                 "usage: mkmsg --roles ROLES [--font TRAZO.FNT] [--out FILE.MSG] [--widths]\n"
                 "             [--sheet STEM] SOURCE\n"
                 "       mkmsg --roles ROLES --header FILE.h\n"
                 "  Checks the message source SOURCE against the role table ROLES and writes\n"
                 "  the message file FILE.MSG. Without --font no widths are checked; without\n"
                 "  --out nothing is written. --widths lists every measured text; --sheet\n"
                 "  draws each one in its room into the pictures STEM-1.png, STEM-2.png...\n"
                 "  --header writes the header of the message names that ROLES gives.\n");
}

int main(int argc, char** argv)
{
    const char* font_path = nullptr;
    const char* out_path = nullptr;
    const char* source_path = nullptr;
    const char* sheet_stem = nullptr;
    const char* header_path = nullptr;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--roles") == 0 && i + 1 < argc)
            roles_name = argv[++i];
        else if (std::strcmp(argv[i], "--font") == 0 && i + 1 < argc)
            font_path = argv[++i];
        else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out_path = argv[++i];
        else if (std::strcmp(argv[i], "--header") == 0 && i + 1 < argc)
            header_path = argv[++i];
        else if (std::strcmp(argv[i], "--widths") == 0)
            show_widths = 1;
        else if (std::strcmp(argv[i], "--sheet") == 0 && i + 1 < argc)
            sheet_stem = argv[++i];
        else if (argv[i][0] != '-' && !source_path)
            source_path = argv[i];
        else {
            print_usage();
            return 2;
        }
    }
    if (header_path && (source_path || font_path || out_path || sheet_stem || show_widths)) {
        print_usage();
        return 2;
    }
    if ((!source_path && !header_path) || !roles_name[0]) {
        print_usage();
        return 2;
    }
    if (load_roles(roles_name))
        return 2;
    if (header_path)
        return write_header(header_path);
    source_name = source_path;
    if (font_path && load_font_widths(font_path))
        return 2;
    int result = load_source(source_path);
    if (result)
        return result;
    check_texts();
    if (sheet_stem && have_font && write_sheet(sheet_stem))
        return 2;
    if (error_count == 0) {
        result = write_message_file(out_path);
        if (result)
            return result;
    }
    if (error_count) {
        std::fprintf(stderr, "%s: refused, %d fault%s; %s%s\n", source_path, error_count,
                     error_count == 1 ? "" : "s", out_path ? out_path : "nothing",
                     out_path ? " not written" : " written");
        return 1;
    }
    return 0;
}
