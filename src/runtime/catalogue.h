// The message catalogue: the message file of the chosen language, loaded
// whole, each text addressed by its number; and the date and time texts.
#pragma once

#include <cstddef>
#include <cstdint>

enum { CATALOGUE_ENTRIES = 640 };

// 0 loaded; 1 failed (a line has been printed). The caller releases the
// catalogue in use first.
int16_t load_catalogue(const char* file_name);
void release_catalogue(void);
// The NUL-terminated text of message k; an empty text for a number the file
// does not reach (or when no catalogue is loaded).
const char* message_text(int16_t k);
// Message k with its %s placeholders filled in order by first and second
// (%% gives %), cut to fit out (size bytes with its NUL). Any other %
// sequence is copied as it stands, so a damaged message file cannot make it
// read arguments that were not given.
void format_message_text(char* out, size_t size, int16_t k, const char* first, const char* second);
// Message k with each placeholder (%s, %d, %ld, with any flags and width)
// replaced by the next of `count` texts, in order (%% gives %), cut to fit
// out. A placeholder beyond the texts, or whose text is null, stays empty.
void format_message_texts(char* out, size_t size, int16_t k, const char* const* texts, int count);
// The current date as text (weekday, day, month name, year), into 80 bytes.
void format_date(char* buffer);
// The current time of day as "HH:MM:SS".
void format_time(char* buffer);
