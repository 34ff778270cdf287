// The state that start-up creates for the whole run, the pseudo-random
// generator, and the one way out after the graphic screens have started.
#include "shell/startup.h"

#include "platform/platform.h"
#include "resources/archive.h"
#include "resources/base_table.h"
#include "resources/items.h"
#include "screen/mouse.h"
#include "screen/video.h"
#include "shell/catalogue.h"

char message_file_name[MESSAGE_FILE_NAME_SIZE] = "ESPA\xA5" "OL.MSG";
int16_t config_missing;
const char* program_version = "2.30";
uint8_t title_palette[768];

namespace {

enum { MSG_CLOSING_1 = 78, MSG_CLOSING_2 = 79 };

uint32_t random_state;

}  // namespace

void seed_random(uint32_t seed) {
    random_state = seed;
}

int16_t next_random(void) {
    random_state = random_state * 1103515245u + 12345u;
    return (int16_t)((random_state >> 16) & 0x7FFF);
}

void print_closing_message(void) {
    console_printf("\n%s\n%s %s\n", message_text(MSG_CLOSING_1), message_text(MSG_CLOSING_2), program_version);
}

void shut_down(int16_t code) {
    release_base_table();
    release_item_catalogue();
    archive_close();
    hide_pointer();
    set_text_mode();
    free_game_buffers();
    print_closing_message();
    release_catalogue();
    exit_program(code);
}
