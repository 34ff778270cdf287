// The game selection screen: the ten saved-game slots with the name, date
// and time of each saved game; choosing one makes it the current game.
#pragma once

// Returns when a slot has been chosen (the current save directory and game
// name set) or the bottom button was clicked (nothing changed). Esc ends
// the program.
void run_game_selection(void);
