// The one way out after the graphic screens have started.
#include "shell/shutdown.h"

#include "platform/platform.h"
#include "resources/archive.h"
#include "resources/base_table.h"
#include "resources/items.h"
#include "savegame/gamefile.h"
#include "screen/mouse.h"
#include "screen/video.h"
#include "shell/catalogue.h"
#include "shell/startup.h"

namespace {

enum { MSG_CLOSING_1 = 78, MSG_CLOSING_2 = 79 };

}  // namespace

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
