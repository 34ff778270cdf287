// Mirtalon's launchers for real, in DOSBox: installed by the program over a
// game whose executables are a stand-in of the tests' own (tests/dos/
// standin.asm, which logs its path, command tail and current directory to
// C:\CHILD.LOG and ends with the number its tail starts with), then started
// by a batch file the ways a player starts the game.
#include "e2e_util.h"

namespace {

using namespace e2e;

const fs::path standin_file = fs::path(KOR_BUILD_DIR) / "dos" / "STANDIN.COM";

// Batch lines that leave the exit code of the last program in C:\<name>.TXT:
// the highest k for which IF ERRORLEVEL k holds jumps to the line that writes
// k. (DOSBox opens a line's redirection before it tests its IF, so the tests
// themselves must not redirect.)
std::string record_exit_code(const std::string& name) {
    std::string lines;
    for (int k = 255; k >= 0; k--)
        lines += "IF ERRORLEVEL " + std::to_string(k) + " GOTO " + name + "_" + std::to_string(k) + "\r\n";
    for (int k = 255; k >= 0; k--) {
        lines += ":" + name + "_" + std::to_string(k) + "\r\nECHO " + std::to_string(k) + " >C:\\" + name +
                 ".TXT\r\nGOTO " + name + "_DONE\r\n";
    }
    return lines + ":" + name + "_DONE\r\n";
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

class LauncherInDosbox : public GameDir {};

TEST_F(LauncherInDosbox, RunsTheGamesProgramWithItsTailDirectoryAndExitCode) {
    if (std::system("command -v dosbox >/dev/null 2>&1") != 0)
        FAIL() << "dosbox is not installed (make deps installs it)";
    ASSERT_TRUE(fs::exists(standin_file)) << standin_file;

    // The game: the stand-in as both executables, made larger than a launcher
    // can be, so that the program takes them for the game's own.
    Bytes game_program = read_bytes(standin_file);
    game_program.resize(40000, 0);
    for (const char* d : {"UFOEXE", "UFO2EXE", "GAME_1"}) fs::create_directories(dir / d);
    write_bytes(dir / "UFOEXE" / "GEOSCAPE.EXE", game_program);
    write_bytes(dir / "UFO2EXE" / "TACTICAL.EXE", game_program);
    add_config("ENGLISH.MSG");
    RunResult installed = run({"/MIRTALON"}, "", "y");
    ASSERT_EQ(installed.code, 0);
    ASSERT_EQ(read_bytes(dir / "UFOEXE" / "GEOSCAPE.EXE"), read_bytes(data_dir / "GEOSCAPE.EXE"));
    ASSERT_EQ(read_bytes(dir / "UFO2EXE" / "TACTICAL.EXE"), read_bytes(data_dir / "TACTICAL.EXE"));

    std::string batch = "@ECHO OFF\r\n";
    // From the game's directory by a relative path.
    batch += "UFOEXE\\GEOSCAPE 37 /a  B-c\r\n" + record_exit_code("RC1");
    // By the full path without the extension.
    batch += "C:\\UFOEXE\\GEOSCAPE 5 \"x y\"\r\n" + record_exit_code("RC2");
    // From the launcher's own directory.
    batch += "CD UFOEXE\r\nGEOSCAPE.EXE 0\r\n" + record_exit_code("RC3") + "CD ..\r\n";
    // From a save directory, and the other launcher.
    batch += "CD GAME_1\r\n..\\UFO2EXE\\TACTICAL 200 tactical\r\n" + record_exit_code("RC4") + "CD ..\r\n";
    // The game's own program gone: the launcher says so and fails.
    batch += "REN UFO2EXE\\TACTIC.EXE TACTIC.OFF\r\nUFO2EXE\\TACTICAL 3 >C:\\FAILED.TXT\r\n" +
             record_exit_code("RC5");
    write_text(dir / "RUN.BAT", batch);
    write_text(dir / "dosbox.conf",
               "[sdl]\noutput=surface\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\n"
               "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\n[autoexec]\n");

    // DOSBox headless and bounded in time: it must never hold up the suite.
    std::string command = "cd '" + dir.string() +
                          "' && HOME='" + dir.string() +
                          "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 60 dosbox -conf dosbox.conf"
                          " -c 'mount c \"" + dir.string() + "\"' -c 'c:' -c 'call RUN.BAT' -c 'exit'"
                          " > dosbox.out 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_text(dir / "dosbox.out");

    EXPECT_EQ(read_text(dir / "CHILD.LOG"),
              "C:\\UFOEXE\\GEOSCAP.EXE| 37 /a  B-c|C:\\\r\n"
              "C:\\UFOEXE\\GEOSCAP.EXE| 5 \"x y\"|C:\\\r\n"
              "C:\\UFOEXE\\GEOSCAP.EXE| 0|C:\\UFOEXE\r\n"
              "C:\\UFO2EXE\\TACTIC.EXE| 200 tactical|C:\\GAME_1\r\n");
    EXPECT_EQ(trimmed(read_text(dir / "RC1.TXT")), "37");
    EXPECT_EQ(trimmed(read_text(dir / "RC2.TXT")), "5");
    EXPECT_EQ(trimmed(read_text(dir / "RC3.TXT")), "0");
    EXPECT_EQ(trimmed(read_text(dir / "RC4.TXT")), "200");
    EXPECT_EQ(trimmed(read_text(dir / "RC5.TXT")), "255");
    EXPECT_EQ(read_text(dir / "FAILED.TXT"),
              "\r\nMirtalon: cannot start C:\\UFO2EXE\\TACTIC.EXE (DOS error 2).\r\n"
              "Mirtalon: no se puede ejecutar C:\\UFO2EXE\\TACTIC.EXE.\r\n"
              "Mirtalon: C:\\UFO2EXE\\TACTIC.EXE kann nicht gestartet werden.\r\n");
}

}  // namespace
