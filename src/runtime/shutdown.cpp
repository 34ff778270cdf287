// The one way out after the graphic screens have started.
#include "runtime/shutdown.h"

#include "platform/platform.h"
#include "runtime/catalogue.h"
#include "runtime/message_numbers.h"

// Stores one release callback and, when the program ends, runs it before printing two catalogue
// texts with the version and exiting.
const char* program_version = "2.30";

namespace {

void (*release_hook)(void) = nullptr;

}  // namespace

void set_shut_down_hook(void (*release_all)(void)) {
    release_hook = release_all;
}

void print_closing_message(void) {
    console_printf("\n%s\n%s %s\n", message_text(MSG_CLOSING_1), message_text(MSG_CLOSING_2), program_version);
}

void shut_down(int16_t code) {
    if (release_hook) release_hook();
    // Must come before release_catalogue: once the catalogue is freed, message_text returns empty
    // texts and only the version would show.
    print_closing_message();
    release_catalogue();
    exit_program(code);
}
