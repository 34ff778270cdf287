// korpack: builds, lists and unpacks the resource archive, and draws a
// contact sheet of the art in it.
#pragma once

#include <string>

// Every command returns the exit code: 0 done, 1 refused or failed (a line
// saying why has gone to standard error).
int pack_archive(const std::string& out_path, int count, char** member_paths);
int list_archive(const std::string& pak_path);
int extract_archive(const std::string& pak_path, const std::string& dir, int count, char** names);
int draw_sheet(const std::string& pak_path, const std::string& png_path);

// Opens the archive with the program's own reader: the current directory
// becomes the archive's directory. 0 opened; 1 refused (message printed).
int open_archive_at(const std::string& pak_path);
// The host path made absolute (against the current directory).
std::string absolute_path(const std::string& path);
