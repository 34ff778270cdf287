// A test driver for the Windows program's own consoles: starts a program
// the way Explorer or `start` does (a new console that is the program's
// alone) or the way a terminal does (a console shared with us), reads what
// that console shows, types keys into it, and tells what it saw.
//
//   console_probe.exe MODE [--type TEXT KEYS]... -- PROGRAM ARGS...
//
// MODE is one of
//   explorer  CreateProcess with a new console of the program's own;
//   start     `start /wait PROGRAM ARGS` (start.exe makes the new console);
//   terminal  a console of ours, which the program shares;
//   watch     (the probe's own use) follows the running program numbered
//             PROGRAM.
// Each --type waits until the console shows TEXT (UTF-8), makes sure that
// the program is still running a moment later (it waits for the keys), and
// types KEYS ("\r" for Enter). Then the program must end by itself; the
// probe writes the console's lines (UTF-8, trailing blanks cut), a line
// "== unread N" (key presses left in the console's input) and a line
// "== exit N" on its standard output. Exit code 0, or 2 with a reason on
// standard error when the program did not do what was awaited in time.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const DWORD timeout_ms = 60000;
const DWORD poll_ms = 20;
// How long a program that waits for a key must go on running after its text.
const DWORD still_waiting_ms = 300;

std::string utf8(const std::wstring& w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), nullptr, 0, nullptr, nullptr);
    std::string out((size_t)(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), out.data(), n, nullptr, nullptr);
    return out;
}

// The program under watch, ended when the probe gives up on it.
HANDLE watched;

[[noreturn]] void fail(const char* what, const std::wstring& screen = L"") {
    fprintf(stderr, "console_probe: %s (error %lu)\n", what, GetLastError());
    fprintf(stderr, "%s", utf8(screen).c_str());
    fflush(stderr);
    if (watched) TerminateProcess(watched, 99);
    exit(2);
}

std::wstring quoted(const std::wstring& word) {
    if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;
    std::wstring q = L"\"";
    size_t slashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') {
            slashes++;
            continue;
        }
        q.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
        slashes = 0;
        q += c;
    }
    q.append(2 * slashes, L'\\');
    return q + L"\"";
}

HANDLE console_output(void) {
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

HANDLE console_input(void) {
    return CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

// The lines of the console we are attached to, up to its last one with text.
std::vector<std::wstring> screen_lines(void) {
    std::vector<std::wstring> lines;
    HANDLE out = console_output();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (out == INVALID_HANDLE_VALUE) return lines;
    if (GetConsoleScreenBufferInfo(out, &info)) {
        std::wstring row((size_t)info.dwSize.X, L' ');
        for (SHORT y = 0; y < info.dwSize.Y; y++) {
            DWORD n = 0;
            COORD at = {0, y};
            if (!ReadConsoleOutputCharacterW(out, row.data(), (DWORD)row.size(), at, &n)) break;
            std::wstring line = row.substr(0, n);
            line.erase(line.find_last_not_of(L' ') + 1);
            lines.push_back(line);
        }
    }
    CloseHandle(out);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::wstring screen_text(void) {
    std::wstring text;
    for (const std::wstring& line : screen_lines()) text += line + L"\n";
    return text;
}

bool is_attached(DWORD pid) {
    DWORD list[16];
    DWORD n = GetConsoleProcessList(list, 16);
    for (DWORD i = 0; i < n && i < 16; i++)
        if (list[i] == pid) return true;
    return false;
}

// A process that `parent` started, by its program's file name: the first
// one, or the one numbered `pid`.
DWORD child_named(DWORD parent, const wchar_t* name, DWORD pid = 0) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W e;
    e.dwSize = sizeof e;
    DWORD found = 0;
    for (BOOL more = Process32FirstW(snap, &e); more && !found; more = Process32NextW(snap, &e))
        if (e.th32ParentProcessID == parent && _wcsicmp(e.szExeFile, name) == 0 && (!pid || e.th32ProcessID == pid))
            found = e.th32ProcessID;
    CloseHandle(snap);
    return found;
}

struct Search {
    DWORD pid;
    bool found;
};

// A console window titled KORVADEN whose console host the program started.
BOOL CALLBACK look_at_window(HWND window, LPARAM data) {
    Search* search = (Search*)data;
    wchar_t title[16] = {};
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (GetWindowTextW(window, title, 16) > 0 && wcscmp(title, L"KORVADEN") == 0 &&
        child_named(search->pid, L"conhost.exe", owner)) {
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

// Attaches to the console that the program opened for itself, known by its
// title: the console it came with, which it lets go, is no business of
// ours (were we attached to it, it would be the program's alone no more).
void attach_to_console_of(DWORD pid, HANDLE program) {
    for (DWORD waited = 0;; waited += poll_ms) {
        Search search = {pid, false};
        EnumWindows(look_at_window, (LPARAM)&search);
        if (search.found) {
            FreeConsole();
            if (AttachConsole(pid) && is_attached(pid)) return;
        }
        if (WaitForSingleObject(program, poll_ms) == WAIT_OBJECT_0) fail("the program ended without a console");
        if (waited >= timeout_ms) fail("the program opened no console");
    }
}

void type_keys(const std::wstring& keys) {
    HANDLE in = console_input();
    if (in == INVALID_HANDLE_VALUE) fail("no console input");
    for (wchar_t c : keys) {
        INPUT_RECORD r[2] = {};
        for (int i = 0; i < 2; i++) {
            r[i].EventType = KEY_EVENT;
            KEY_EVENT_RECORD& k = r[i].Event.KeyEvent;
            k.bKeyDown = i == 0;
            k.wRepeatCount = 1;
            k.wVirtualKeyCode = c == L'\r' ? VK_RETURN : c == 27 ? VK_ESCAPE : (WORD)(VkKeyScanW(c) & 0xFF);
            k.uChar.UnicodeChar = c;
        }
        DWORD n = 0;
        if (!WriteConsoleInputW(in, r, 2, &n) || n != 2) fail("cannot type into the console");
    }
    CloseHandle(in);
}

// The key presses left in the console's input (it holds focus events too).
DWORD unread_keys(void) {
    HANDLE in = console_input();
    DWORD n = 0, keys = 0;
    if (in != INVALID_HANDLE_VALUE && GetNumberOfConsoleInputEvents(in, &n) && n > 0) {
        std::vector<INPUT_RECORD> records(n);
        if (PeekConsoleInputW(in, records.data(), n, &n))
            for (DWORD i = 0; i < n; i++)
                if (records[i].EventType == KEY_EVENT && records[i].Event.KeyEvent.bKeyDown) keys++;
    }
    CloseHandle(in);
    return keys;
}

const wchar_t* file_name_of(const wchar_t* path) {
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; p++)
        if (*p == L'\\' || *p == L'/' || *p == L':') name = p + 1;
    return name;
}

struct Step {
    std::wstring text, keys;
};

}  // namespace

std::wstring self_path(void) {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), (DWORD)path.size()));
    return path;
}

// Follows the program through the steps and gives the report. In a shared
// console (ours) the program is watched there; else in the console it
// opened for itself, once it has.
std::string watch(DWORD pid, const std::vector<Step>& steps, bool shared) {
    bool attached = shared;
    for (const Step& step : steps) {
        if (!attached) attach_to_console_of(pid, watched);
        attached = true;
        const std::string text = utf8(step.text);
        for (DWORD waited = 0; screen_text().find(step.text) == std::wstring::npos; waited += poll_ms) {
            if (WaitForSingleObject(watched, poll_ms) == WAIT_OBJECT_0)
                fail(("the program ended before it showed " + text).c_str(), screen_text());
            if (waited >= timeout_ms) fail(("the console never showed " + text).c_str(), screen_text());
        }
        if (WaitForSingleObject(watched, still_waiting_ms) == WAIT_OBJECT_0)
            fail(("the program did not wait after " + text).c_str(), screen_text());
        type_keys(step.keys);
    }
    if (WaitForSingleObject(watched, timeout_ms) != WAIT_OBJECT_0) fail("the program did not end", screen_text());
    DWORD code = 0;
    GetExitCodeProcess(watched, &code);
    std::string report;
    if (attached) {
        report = utf8(screen_text());
        report += "== unread " + std::to_string(unread_keys()) + "\n";
    }
    return report + "== exit " + std::to_string(code) + "\n";
}

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: console_probe explorer|start|terminal [--type TEXT KEYS]... -- PROGRAM ARGS...\n");
        return 2;
    }
    std::wstring mode = argv[1];
    std::vector<Step> steps;
    int i = 2;
    for (; i < argc && wcscmp(argv[i], L"--") != 0; i++) {
        if (wcscmp(argv[i], L"--type") != 0 || i + 2 >= argc) {
            fprintf(stderr, "console_probe: --type TEXT KEYS expected\n");
            return 2;
        }
        // "\r" in KEYS is Enter.
        std::wstring keys;
        for (const wchar_t* p = argv[i + 2]; *p; p++) {
            if (p[0] == L'\\' && p[1] == L'r') {
                keys += L'\r';
                p++;
            } else {
                keys += *p;
            }
        }
        steps.push_back({argv[i + 1], keys});
        i += 2;
    }
    if (i + 1 >= argc) {
        fprintf(stderr, "console_probe: no program\n");
        return 2;
    }
    std::wstring line;
    for (int j = i + 1; j < argc; j++) line += (line.empty() ? L"" : L" ") + quoted(argv[j]);

    if (mode == L"watch") {
        DWORD pid = (DWORD)wcstoul(argv[i + 1], nullptr, 10);
        watched = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
        if (!watched) fail("cannot follow the program");
        std::string text = watch(pid, steps, false);
        DWORD n = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), (DWORD)text.size(), &n, nullptr);
        return 0;
    }

    // Our own output is the report: the consoles below are no business of it.
    HANDLE report = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    FreeConsole();
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    DWORD flags = CREATE_UNICODE_ENVIRONMENT;
    BOOL inherit = FALSE;
    if (mode == L"explorer") {
        flags |= CREATE_NEW_CONSOLE;
    } else if (mode == L"start") {
        line = L"start.exe /wait " + line;
        flags |= DETACHED_PROCESS;
    } else if (mode == L"terminal") {
        if (!AllocConsole()) fail("no console of our own");
        SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                   OPEN_EXISTING, 0, nullptr);
        si.hStdOutput = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &sa, OPEN_EXISTING, 0, nullptr);
        si.hStdError = si.hStdOutput;
        inherit = TRUE;
    } else {
        fprintf(stderr, "console_probe: unknown mode\n");
        return 2;
    }
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit, flags, nullptr, nullptr, &si, &pi))
        fail("cannot start the program");
    watched = pi.hProcess;
    if (mode == L"terminal") {
        std::string text = watch(pi.dwProcessId, steps, true);
        DWORD n = 0;
        WriteFile(report, text.data(), (DWORD)text.size(), &n, nullptr);
        return 0;
    }
    DWORD pid = pi.dwProcessId;
    if (mode == L"start") {
        // The program is start's child.
        for (DWORD waited = 0; !(pid = child_named(pi.dwProcessId, file_name_of(argv[i + 1]))); waited += poll_ms) {
            if (waited >= timeout_ms || WaitForSingleObject(pi.hProcess, poll_ms) == WAIT_OBJECT_0)
                fail("start started no program");
        }
    }
    // The program's console is read from a process of its own: Wine lets no
    // process attach to a console while it is the parent of a console's
    // first process.
    std::wstring watcher = quoted(self_path()) + L" watch";
    for (const Step& step : steps) watcher += L" --type " + quoted(step.text) + L" " + quoted(step.keys);
    watcher += L" -- " + std::to_wstring(pid);
    STARTUPINFOW wsi = {};
    wsi.cb = sizeof wsi;
    wsi.dwFlags = STARTF_USESTDHANDLES;
    wsi.hStdOutput = report;
    wsi.hStdError = errors;
    SetHandleInformation(report, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    SetHandleInformation(errors, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION wpi = {};
    if (!CreateProcessW(nullptr, watcher.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr, &wsi,
                        &wpi))
        fail("cannot start the watcher");
    WaitForSingleObject(wpi.hProcess, INFINITE);
    DWORD code = 2;
    GetExitCodeProcess(wpi.hProcess, &code);
    if (code != 0) TerminateProcess(pi.hProcess, 99);
    WaitForSingleObject(pi.hProcess, timeout_ms);
    return (int)code;
}
