// Inside the Windows host layer: UTF-8 inside the program, UTF-16 at the
// system's boundary.
#pragma once

#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

std::wstring wide_from_utf8(const std::string& utf8);
std::string utf8_from_wide(const std::wstring& wide);
std::string utf8_from_wide(const wchar_t* wide);
// errno from the system's last error (ENOENT, EACCES, EBUSY, ENOSPC ...).
void set_errno_from_last_error(void);
// When `path` names the running program's own file: moves it aside, has it
// deleted when the program ends, says so on the console and returns true.
bool delete_own_program_at_exit(const std::wstring& path);
