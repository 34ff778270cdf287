// The main menu.
#pragma once

// Hover hints and clicks on the game name box and the six picture buttons
// until the quit is confirmed.
void main_menu_loop(void);
