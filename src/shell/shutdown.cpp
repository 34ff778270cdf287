// What the program's top releases on the way out, before the closing
// message that shut_down prints.
#include "shell/shutdown.h"

#include "resources/archive.h"
#include "resources/base_table.h"
#include "resources/items.h"
#include "savegame/gamefile.h"
#include "screen/mouse.h"
#include "screen/video.h"

void release_everything(void) {
    release_base_table();
    release_item_catalogue();
    archive_close();
    hide_pointer();
    set_text_mode();
    free_game_buffers();
}
