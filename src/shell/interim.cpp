// Stand-ins for the way out and the current game name until start-up and
// the saved-game slots provide them. Both are weak: the real definitions
// take their place as soon as they are linked in.
#include "platform/platform.h"
#include "savegame/slots.h"
#include "screen/mouse.h"
#include "screen/video.h"
#include "shell/startup.h"

[[gnu::weak]] char current_game_name[GAME_NAME_SIZE];

[[gnu::weak]] void shut_down(int16_t code) {
    hide_pointer();
    set_text_mode();
    exit_program(code);
}
