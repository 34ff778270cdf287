// Start-up: in text mode the defaults, KORVADEN.CFG, the message catalogue,
// the mouse, the archive, the font, the game-file buffers, the two tables
// and the command line; then the first graphic screen, the settings screen
// on a first run, the game selection when no game was named, and the main
// menu. Failures before the graphic screens print a line and end the
// program with an exit code: 1 for most, 2 for a bad font, 3 without the
// graphics mode.
#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editors/game_select.h"
#include "editors/run_state.h"
#include "editors/settings.h"
#include "platform/platform.h"
#include "resources/archive.h"
#include "resources/base_table.h"
#include "resources/items.h"
#include "runtime/catalogue.h"
#include "runtime/config.h"
#include "runtime/message_numbers.h"
#include "runtime/random.h"
#include "runtime/shutdown.h"
#include "savegame/gamefile.h"
#include "savegame/recovery.h"
#include "savegame/slots.h"
#include "screen/entry.h"
#include "screen/font.h"
#include "screen/mouse.h"
#include "screen/picture.h"
#include "screen/polls.h"
#include "screen/video.h"
#include "screen/widgets.h"
#include "shell/main_menu.h"
#include "shell/mirtalon.h"
#include "shell/restore.h"
#include "shell/shutdown.h"

uint8_t title_palette[768];

namespace {

enum { GOES_ON = -1, WORD_SIZE = 40, LONGEST_LANGUAGE = 35 };

const char archive_name[] = "KORVADEN.PAK";
const char font_name[] = "TRAZO.FNT";
const char title_name[] = "KORVADEN.PCX";

const char catalogue_failure[] =
    "\nError: No puedo abrir %s\nError: Unable to open %s\nFehler: Kann %s nicht oeffnen.\n";

const char language_missing[] =
    "\nYou must specify an availabe language, for instance /LANGUAGE ENGLISH\n"
    "The language specified in KORVADEN.CFG will be set.               -Hit any key-\n"
    "\nDebe especificar un idioma, por ejemplo /LANGUAGE ESPA\xA5OL\n"
    "Se utilizar\xA0 el indicado en KORVADEN.CFG                      -Pulse una tecla-\n";

const char word_too_long[] =
    "\nA word of the command line may have at most 39 characters: skipped. -Hit any key-\n"
    "Una palabra de la l\xA1nea de \xA2rdenes tiene 39 letras como mucho: se omite.\n";

const char language_too_long[] =
    "\nA language name may have at most 35 characters; the language of KORVADEN.CFG stays.\n"
    "El nombre de un idioma tiene 35 letras como mucho; se mantiene el de KORVADEN.CFG.\n"
    "                                                    -Hit any key- -Pulse una tecla-\n";

const char* const usage_text[] = {
    "\n  Usage:                Usar:\n",
    "\nKORVADEN [/LOAD game_num] [/LANGUAGE language]\n",
    "\n          /LOAD         load a saved game           cargar una partida salvada",
    "\n             game_num   no. of saved game (1-10)    num. de partida (1-10)",
    "\n          /LANGUAGE     select language             elegir el idioma",
    "\n             language   the language you want       el idioma que desea usar",
    "\n                        you've only 3 languages:    s\xA2lo hay tres idiomas:",
    "\n                        English,  Espa\xA4ol  &  Deutsche",
    "\n          /UNINSTALL    Remove KORVADEN from HD     Borrar KORVADEN del d. duro\n",
    "\n          /MIRTALON     Install/uninstall Mirtalon  Instalar/desinst. Mirtalon\n",
    // Ours, after the original's.
    "\n          /RESTORE      put back a backup           recuperar una copia",
    "\n             game_num   of this saved game (1-10)   de esta partida (1-10)",
    "\n                        backups are kept in KORBAK  las copias van en KORBAK\n",
};

void print_formatted(int16_t message, const char* first, const char* second) {
    char text[256];
    const char* texts[2] = {first, second};
    format_message_texts(text, sizeof text, message, texts, 2);
    console_write(text);
}

void wait_for_key(void) {
    console_read_key();
}

// A catalogue message that waits for a key ends with the "press a key"
// line, as the fixed texts' waits do, so that the wait is seen as one.
void wait_for_key_after_message(void) {
    console_printf("%s\n", message_text(MSG_PRESS_A_KEY));
    wait_for_key();
}

void release_tables(void) {
    release_base_table();
    release_item_catalogue();
}

// Everything start-up holds while still in text mode, in the order of the
// shut-down.
void release_all(void) {
    release_tables();
    archive_close();
    free_game_buffers();
    release_catalogue();
}

// Leading digits after an optional sign, as atoi reads them; no digits give
// 0. Values beyond what a slot number can be are held at a large bound.
long leading_number(const char* word) {
    while (*word == ' ' || *word == '\t') word++;
    bool negative = *word == '-';
    if (*word == '-' || *word == '+') word++;
    long value = 0;
    for (; *word >= '0' && *word <= '9'; word++) {
        if (value < 100000) value = value * 10 + (*word - '0');
    }
    return negative ? -value : value;
}

void upper_ascii(const char* word, char* out, size_t size) {
    size_t i = 0;
    for (; word[i] && i + 1 < size; i++) {
        char c = word[i];
        out[i] = (char)(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    out[i] = 0;
}

// /LANGUAGE with its word: GOES_ON, or the exit code.
int choose_language_option(const char* language) {
    if (strlen(language) > LONGEST_LANGUAGE) {
        console_write(language_too_long);
        wait_for_key();
        return GOES_ON;
    }
    char name[MESSAGE_FILE_NAME_SIZE];
    size_t i = 0;
    for (; language[i]; i++) name[i] = (char)cp437_upper((uint8_t)language[i]);
    memcpy(name + i, ".MSG", 5);
    memcpy(message_file_name, name, sizeof name);
    release_catalogue();
    if (load_catalogue(message_file_name) != 0) {
        console_printf(catalogue_failure, message_file_name, message_file_name, message_file_name);
        release_tables();
        archive_close();
        free_game_buffers();
        return 1;
    }
    if (write_config_file(config_file_name) != 0) {
        console_write("\n");
        print_formatted(MSG_CANNOT_CREATE, config_file_name, nullptr);
        console_write("\n");
        wait_for_key_after_message();
    }
    return GOES_ON;
}

// /LOAD with its word: the header of the slot is read, and on success the
// slot becomes the current game.
void choose_slot_option(const char* number_word) {
    long n = leading_number(number_word);
    if (n == 0) n = 10;
    if (n < 1 || n > SLOT_COUNT) {
        console_printf("\n%s\n", message_text(MSG_LOAD_OUT_OF_RANGE));
        wait_for_key_after_message();
        return;
    }
    char path[32];
    snprintf(path, sizeof path, "GAME_%ld\\SAVEINFO.DAT", n);
    char number[12];
    snprintf(number, sizeof number, "%ld", n);
    // A header too long for its buffer is told here, on the console: the
    // message box of the reader cannot be seen in text mode.
    long length = dos_file_length(path);
    int16_t result = 1;
    if (length > HEADER_BUFFER_SIZE) {
        char size_text[24];
        snprintf(size_text, sizeof size_text, "%ld", length);
        char text[256];
        const char* texts[2] = {path, size_text};
        format_message_texts(text, sizeof text, MSG_TOO_LONG, texts, 2);
        for (char* p = text; *p; p++) {
            if (*p == '\r') *p = '\n';
        }
        console_printf("\n%s", text);
    } else if (length >= 0) {
        char name[GAME_NAME_SIZE];
        result = read_slot_header_sized(path, name, GAME_NAME_SIZE, (int16_t)(n - 1));
        if (result == 0) {
            snprintf(current_save_dir, SAVE_DIR_SIZE, "GAME_%ld\\", n);
            snprintf(current_game_name, GAME_NAME_SIZE, "%s", name);
            return;
        }
    }
    console_write("\n");
    print_formatted(MSG_LOAD_UNREADABLE, number, number);
    console_write("\n");
    wait_for_key_after_message();
}

// The options, from left to right: GOES_ON when start-up goes on, or the
// exit code of an option that ends the program.
int run_command_line(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        if (strlen(argv[i]) >= WORD_SIZE) {
            console_write(word_too_long);
            wait_for_key();
            continue;
        }
        char word[WORD_SIZE];
        upper_ascii(argv[i], word, sizeof word);
        if (strcmp(word, "/LANGUAGE") == 0) {
            if (i + 1 >= argc) {
                console_write(language_missing);
                wait_for_key();
                continue;
            }
            int code = choose_language_option(argv[++i]);
            if (code != GOES_ON) return code;
        } else if (strcmp(word, "/LOAD") == 0) {
            if (i + 1 >= argc) {
                console_printf("\n%s\n", message_text(MSG_LOAD_NO_NUMBER));
                wait_for_key_after_message();
                continue;
            }
            choose_slot_option(argv[++i]);
        } else if (strcmp(word, "/UNINSTALL") == 0) {
            release_tables();
            archive_close();
            free_game_buffers();
            uninstall_program();
            release_catalogue();
            return 0;
        } else if (strcmp(word, "/MIRTALON") == 0) {
            release_tables();
            free_game_buffers();
            mirtalon_install_or_remove();
            archive_close();
            release_catalogue();
            return 0;
        } else if (strcmp(word, "/RESTORE") == 0 || strcmp(word, "--RESTORE") == 0) {
            release_tables();
            archive_close();
            int code = run_restore_option(i + 1 < argc ? argv[i + 1] : nullptr);
            free_game_buffers();
            release_catalogue();
            return code;
        } else if (strcmp(word, "/HELP") == 0 || strcmp(word, "/H") == 0 || strcmp(word, "/?") == 0) {
            for (const char* piece : usage_text) console_write(piece);
            release_all();
            return 1;
        }
    }
    return GOES_ON;
}

// 1 when the options, read as run_command_line reads them, reach /HELP, /H
// or /? before any option that does its work and ends the program (or a
// --help, -h or --version stands anywhere): then the program ends without
// reading or writing a saved game.
bool asks_only_for_help(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0 || strcmp(argv[i], "--version") == 0)
            return true;
    }
    for (int i = 1; i < argc; i++) {
        if (strlen(argv[i]) >= WORD_SIZE) continue;
        char word[WORD_SIZE];
        upper_ascii(argv[i], word, sizeof word);
        if (strcmp(word, "/HELP") == 0 || strcmp(word, "/H") == 0 || strcmp(word, "/?") == 0) return true;
        if (strcmp(word, "/LANGUAGE") == 0 || strcmp(word, "/LOAD") == 0) i++;
        else if (strcmp(word, "/UNINSTALL") == 0 || strcmp(word, "/MIRTALON") == 0 || strcmp(word, "/RESTORE") == 0 ||
                 strcmp(word, "--RESTORE") == 0)
            return false;
    }
    return false;
}

// The words a Linux user tries first: --help and -h print the usage and end
// as /HELP does, --version prints the version line and ends with code 0.
// Both come before anything is read or written, wherever they stand on the
// command line, so that they also answer outside a game directory.
int answer_help_or_version(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            for (const char* piece : usage_text) console_write(piece);
            return 1;
        }
        if (strcmp(argv[i], "--version") == 0) {
            console_printf("KORVADEN version %s\n", program_version);
            return 0;
        }
    }
    return GOES_ON;
}

// Steps up to the command line: GOES_ON, or the exit code of a failure.
int start_in_text_mode(int argc, char** argv) {
    current_save_dir[0] = 0;
    current_game_name[0] = 0;
    reset_pointer_state();
    tab_step = 32;
    line_step = 15;
    blink_period = BLINK_PERIOD_DEFAULT;
    clear_run_state();
    set_shut_down_hook(release_everything);
    config_missing = 0;
    last_time_text[0] = 0;

    int hours, minutes, seconds;
    get_host_time(&hours, &minutes, &seconds);
    seed_random((uint32_t)seconds);

    snprintf(message_file_name, MESSAGE_FILE_NAME_SIZE, "%s", default_message_file_name);
    read_config(config_file_name);
    last_hint = -1;
    text_align = 1;

    if (load_catalogue(message_file_name) != 0) {
        console_printf(catalogue_failure, message_file_name, message_file_name, message_file_name);
        return 1;
    }
    if (detect_mouse() == -1) {
        console_printf("\n%s\n%s\n", message_text(MSG_NO_MOUSE_1), message_text(MSG_NO_MOUSE_2));
        release_catalogue();
        return 1;
    }
    if (archive_open(archive_name) != 0) {
        // The message box's text, given its line end on the console.
        print_formatted(MSG_CANNOT_OPEN, archive_name, nullptr);
        console_write("\n");
        release_catalogue();
        return 1;
    }
    int16_t font_entry;
    if (archive_find(font_name, &font_entry) != 0) {
        print_formatted(MSG_BAD_MEMBER, font_name, archive_name);
        archive_close();
        release_catalogue();
        return 2;
    }
    font_buffer_size = archive_size(font_entry);
    font_buffer = (uint8_t*)malloc(font_buffer_size ? font_buffer_size : 1);
    if (!font_buffer) {
        console_write(message_text(MSG_NO_MEMORY));
        archive_close();
        release_catalogue();
        return 1;
    }
    if (load_font(font_name) != 0) {
        print_formatted(MSG_BAD_MEMBER, font_name, archive_name);
        archive_close();
        release_catalogue();
        return 2;
    }
    if (alloc_game_buffers() != 0) {
        console_write(message_text(MSG_NO_MEMORY));
        free_game_buffers();
        archive_close();
        release_catalogue();
        return 1;
    }
    if (load_item_catalogue("STORES.DAT") != 0 || load_base_table("BASE.DAT") != 0) {
        release_all();
        return 1;
    }
    program_version = "2.30";
    // A save or a restore cut short by a kill or a power cut is finished or
    // undone before any slot is read (the command line reads them too), but
    // not for a command line that only asks for the usage: that changes
    // nothing on disk.
    if (!asks_only_for_help(argc, argv)) recover_all_games();
    return run_command_line(argc, argv);
}

// Steps 16 on: the first screen, drawn while all colours are black and then
// shown at once; the settings screen on a first run; the game selection
// when no game was named; the main menu. Does not return.
[[noreturn]] void start_graphics(void) {
    if (set_video_mode(0x12) != 0) {
        console_printf("\n%s\n", message_text(MSG_NO_GRAPHICS));
        release_all();
        exit_program(3);
    }
    for (int16_t i = 0; i < 16; i++) set_palette_entry(i, 0, 0, 0);
    format_date(date_text);
    format_time(time_text);
    draw_label(current_game_name, 0, 0, 300, 27);
    draw_label(date_text, 300, 0, 529, 27);
    draw_label(time_text, 529, 0, 639, 27);
    draw_label("", 0, 457, 639, 479);
    if (load_picture(title_name, 0, 28, title_palette) != 0) {
        set_text_mode();
        print_formatted(MSG_BAD_PICTURE, title_name, archive_name);
        release_all();
        exit_program(1);
    }
    if (config_missing == 0) {
        // The menu's title and labels go onto the picture before the menu
        // area is kept below the screen; on a first run the settings screen
        // writes them into that copy instead.
        int16_t saved_align = text_align;
        text_align = 2;
        for (const MenuLabel& l : menu_labels) draw_text_bare(message_text(l.message), l.x, l.y, l.colour);
        text_align = saved_align;
    }
    draw_close_box();

    clip_y2 = (int16_t)(screen_height + 338);
    fill_box(0, 480, 639, 818, 0);
    copy_block_aligned(0, 100, 0, 500, 640, 290);
    clip_y2 = (int16_t)(screen_height - 1);

    limit_pointer_x(0, 639);
    limit_pointer_y(0, 479);
    move_pointer(320, 240);
    pointer_kind = (uint8_t)set_arrow_pointer();
    show_pointer();
    wait_vertical_retrace();
    set_palette16(title_palette);

    scan_slots();
    // One poll for a key or the close button while the screen comes up. It
    // looks at the mouse without taking it: a tap that came meanwhile is the
    // next screen's.
    MouseState m = peek_mouse();
    poll_events(&m.x, &m.y, &m.buttons);
    if (config_missing == 1) run_settings_screen();
    if (!current_save_dir[0]) {
        run_game_selection();
        if (!current_save_dir[0]) shut_down(0);
    }
    redraw_main_screen();
    main_menu_loop();
    shut_down(0);
}

}  // namespace

int korvaden_main(int argc, char** argv) {
    int code = answer_help_or_version(argc, argv);
    if (code != GOES_ON) return code;
    code = start_in_text_mode(argc, argv);
    if (code != GOES_ON) return code;
    start_graphics();
}
