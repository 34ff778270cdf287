// The journal: before a save of several files, or of one rewritten in
// place, changes anything, an intent record naming each file, its temporary
// file and its old bytes is written beside the files (KORVADEN.JNL), or in
// the player's own place where that directory takes no file of ours.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

// --- the journal -----------------------------------------------------------

// One file of a multi-file write or a rewrite in place, as prepared by
// dos_prepare_replace: its name in dir, its temporary file's name ("" when
// rewritten in place) and the replacement (old and new bytes).
struct JournalFile {
    const char* name;
    const char* temp_name;
    const DosReplacement* replacement;
};
// Writes and syncs the journal of dir before the first file is put in
// place. 0 written; 1 not (nothing has changed yet).
int16_t write_journal(const char* dir, const JournalFile* files, int count);
// Removes it once every file is in place or back.
void remove_journal(const char* dir);


// --- reading a journal -----------------------------------------------------

enum { JOURNAL_NAME_FIELD = 16, JOURNAL_ENTRIES_MAX = 8 };

struct JournalEntry {
    int way;
    char name[JOURNAL_NAME_FIELD];
    char temp[JOURNAL_NAME_FIELD];
    int old_present;
    size_t old_length, new_length;
    uint64_t old_digest, new_digest;
    const uint8_t* old_bytes;
};

// Reads a journal's entries; false when it is cut short or damaged.
bool parse_journal(const uint8_t* bytes, size_t length, JournalEntry* entries, int* count);

// Where dir's journal is: beside its files, or in the player's own place.
bool form_journal_path(const char* dir, char* out, size_t size, bool beside);
