// The syncs that reached the system: fsync and fdatasync are interposed in
// the test program (sync_counter.cpp), so that a sync the file layer logs
// but never makes is seen. Each is kept with its place among the file
// layer's logged events (platform/testing.h): the number of events logged
// before it.
#pragma once

#include <string>
#include <vector>

struct SeenSync {
    bool directory;    // a directory's entries, else a file
    std::string path;  // relative to the current directory when inside it
    int events_before; // dos_event_count() when it was made
};

// Forgets the syncs seen (dos_clear_events forgets the other log).
void clear_seen_syncs(void);
std::vector<SeenSync> seen_syncs(void);
// True where the system's syncs are seen (not on Windows).
bool syncs_are_seen(void);
