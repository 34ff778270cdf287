// The program from the command line, in text mode: every option, the texts
// it prints, the exit codes, and what it leaves on the disk. Answers to the
// "hit any key" waits come on standard input.
#include "e2e_util.h"

namespace {

using namespace e2e;

const std::string ES = "ESPA\xA5OL.MSG";  // as the program names it, in code page 437
const std::string EN = "ENGLISH.MSG";

const std::string usage =
    "\n  Usage:                Usar:\n"
    "\nKORVADEN [/LOAD game_num] [/LANGUAGE language]\n"
    "\n          /LOAD         load a saved game           cargar una partida salvada"
    "\n             game_num   no. of saved game (1-10)    num. de partida (1-10)"
    "\n          /LANGUAGE     select language             elegir el idioma"
    "\n             language   the language you want       el idioma que desea usar"
    "\n                        you've only 3 languages:    s\xC3\xB3lo hay tres idiomas:"
    "\n                        English,  Espa\xC3\xB1ol  &  Deutsche"
    "\n          /UNINSTALL    Remove KORVADEN from HD     Borrar KORVADEN del d. duro\n"
    "\n          /MIRTALON     Install/uninstall Mirtalon  Instalar/desinst. Mirtalon\n"
    // Our lines, after the original usage text.
    "\n          /RESTORE      put back a backup           recuperar una copia"
    "\n             game_num   of this saved game (1-10)   de esta partida (1-10)"
    "\n                        backups are kept in KORBAK  las copias van en KORBAK\n";

const std::string language_missing =
    "\nYou must specify an availabe language, for instance /LANGUAGE ENGLISH\n"
    "The language specified in KORVADEN.CFG will be set.               -Hit any key-\n"
    "\nDebe especificar un idioma, por ejemplo /LANGUAGE ESPA\xC3\x91OL\n"
    "Se utilizar\xC3\xA1 el indicado en KORVADEN.CFG                      -Pulse una tecla-\n";

std::string cannot_open_catalogue(const std::string& name) {
    return "No puedo abrir " + name + "\nUnable to open " + name + "\nError: No puedo abrir " + name +
           "\nError: Unable to open " + name + "\nFehler: Kann " + name + " nicht oeffnen.\n";
}

class Console : public GameDir {};

struct OptionCase {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    int code;
    std::string config;  // KORVADEN.CFG afterwards; empty: none
};

TEST_F(Console, OptionsPrintTheirTextsAndEndWithTheirCodes) {
    add_slot(3, "Third", 3, 4, 1999, 9, 5);
    add_slot(5, "Too long", 1, 1, 1999, 0, 0, 1025);
    const std::string es = spanish_file;
    // Every wait of a catalogue message ends with the "press a key" line.
    const std::string press = message(es, 439) + "\n";
    const std::string over_range = "\n" + message(es, 282) + "\n" + press;
    const std::string unreadable_4 = "\n" + formatted(es, 283, 4, 4) + "\n" + press;
    const std::string unreadable_10 = "\n" + formatted(es, 283, 10, 10) + "\n" + press;
    std::string too_long_5 = message(es, 147);
    for (size_t p; (p = too_long_5.find('\r')) != std::string::npos;) too_long_5[p] = '\n';
    char buffer[256];
    snprintf(buffer, sizeof buffer, too_long_5.c_str(), "GAME_5\\SAVEINFO.DAT", 1025L);
    too_long_5 = "\n" + std::string(buffer) + "\n" + formatted(es, 283, 5, 5) + "\n" + press;
    const std::string long_word(40, 'X');
    const std::string long_language(36, 'E');

    const OptionCase cases[] = {
        {"help", {"/HELP"}, "", usage, 1, ""},
        {"--help, as Linux programs have it", {"--help"}, "", usage, 1, ""},
        {"-h", {"-h"}, "", usage, 1, ""},
        {"--help before anything else happens", {"/LANGUAGE", "english", "/LOAD", "11", "--help"}, "", usage, 1,
         ""},
        {"--version", {"--version"}, "", "KORVADEN version 2.30\n", 0, ""},
        {"--version before anything else happens", {"/LOAD", "11", "--version"}, "", "KORVADEN version 2.30\n",
         0, ""},
        {"h in lower case", {"/h"}, "", usage, 1, ""},
        {"question mark", {"/?"}, "", usage, 1, ""},
        {"help first: nothing after it happens", {"/HELP", "/LANGUAGE", "english"}, "", usage, 1, ""},
        {"unknown words change nothing", {"/X", "/LOAD3", "LOAD", "/HELP"}, "", usage, 1, ""},
        {"language, then help", {"/language", "english", "/HELP"}, "", usage, 1, config_text(EN)},
        {"language in mixed case", {"/LANGUAGE", "Deutsche", "/HELP"}, "", usage, 1, config_text("DEUTSCHE.MSG")},
        {"language with an accented letter", {"/LANGUAGE", "espa\xC3\xB1ol", "/HELP"}, "", usage, 1,
         config_text(ES)},
        {"language that has no file", {"/LANGUAGE", "klingon", "/HELP"}, "",
         cannot_open_catalogue("KLINGON.MSG"), 1, ""},
        {"slot out of range above", {"/LOAD", "11", "/HELP"}, "k", over_range + usage, 1, ""},
        {"slot out of range below", {"/LOAD", "-2", "/HELP"}, "k", over_range + usage, 1, ""},
        {"empty slot", {"/LOAD", "4", "/HELP"}, "k", unreadable_4 + usage, 1, ""},
        {"no digits is slot 10", {"/LOAD", "abc", "/HELP"}, "k", unreadable_10 + usage, 1, ""},
        {"0 is slot 10", {"/load", "0", "/HELP"}, "", unreadable_10 + usage, 1, ""},
        {"readable slot", {"/LOAD", "3", "/HELP"}, "", usage, 1, ""},
        {"header too long for its buffer", {"/LOAD", "5", "/HELP"}, "k", too_long_5 + usage, 1, ""},
        {"word too long", {long_word, "/HELP"}, "k",
         "\nA word of the command line may have at most 39 characters: skipped. -Hit any key-\n"
         "Una palabra de la l\xC3\xADnea de \xC3\xB3rdenes tiene 39 letras como mucho: se omite.\n" +
             usage,
         1, ""},
        {"language name too long", {"/LANGUAGE", long_language, "/HELP"}, "k",
         "\nA language name may have at most 35 characters; the language of KORVADEN.CFG stays.\n"
         "El nombre de un idioma tiene 35 letras como mucho; se mantiene el de KORVADEN.CFG.\n"
         "                                                    -Hit any key- -Pulse una tecla-\n" +
             usage,
         1, ""},
        // Without the game's UFOEXE\GEOSCAPE.EXE there is nothing to do;
        // /UNINSTALL at the end of its input deletes nothing.
        {"mirtalon", {"/MIRTALON"}, "", formatted(es, 80, "UFOEXE\\GEOSCAPE.EXE") + "\n", 0, ""},
        {"uninstall", {"/uninstall"}, "", message(es, 284) + closing(es), 0, ""},
        {"uninstall in the language chosen before", {"/LANGUAGE", "ENGLISH", "/UNINSTALL"}, "x",
         message(EN, 284) + closing(EN), 0, config_text(EN)},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "KORVADEN.CFG");
        RunResult r = run(c.args, "", c.input);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        if (c.config.empty()) {
            EXPECT_FALSE(fs::exists(dir / "KORVADEN.CFG"));
        } else {
            EXPECT_EQ(read_text(dir / "KORVADEN.CFG"), c.config);
        }
        EXPECT_EQ(new_files(), c.config.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{"KORVADEN.CFG"});
    }
}

TEST_F(Console, ConfigurationThatCannotBeWrittenIsToldOnTheConsole) {
    fs::create_directory(dir / "KORVADEN.CFG");  // in the way of the file
    RunResult r = run({"/LANGUAGE", "english", "/HELP"}, "", "k");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "\n" + formatted(EN, 83, "KORVADEN.CFG") + "\n" + message(EN, 439) + "\n" + usage);
    EXPECT_TRUE(fs::is_directory(dir / "KORVADEN.CFG"));
    EXPECT_TRUE(fs::is_empty(dir / "KORVADEN.CFG"));
}

// KORVADEN.CFG saved by an editor of today names the Spanish file in UTF-8:
// the same file as in code page 437, and the configuration stays as it is.
TEST_F(Console, AConfigurationInUtf8NamesTheSameMessageFile) {
    add_config("ESPA\xC3\x91OL.MSG");
    const std::string config = read_text(dir / "KORVADEN.CFG");
    RunResult r = run({"/uninstall"}, "", "");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, message(spanish_file, 284) + closing(spanish_file));
    EXPECT_EQ(read_text(dir / "KORVADEN.CFG"), config);
}

// A message file edited by hand may ask for more texts than a message is
// given: the extra placeholders stay empty.
TEST_F(Console, MessagesWithMorePlaceholdersThanTextsStayEmpty) {
    std::vector<std::string> texts;
    std::string current;
    for (uint8_t c : read_bytes(dir / "ENGLISH.MSG")) {
        if (c == 0) {
            texts.push_back(current);
            current.clear();
        } else {
            current.push_back((char)c);
        }
    }
    texts.at(80) = "open %s and %s";
    texts.at(83) = "create %s and %s";
    std::string file;
    for (const std::string& t : texts) file += t + std::string(1, '\0');
    write_text(dir / "EDITED.MSG", file);

    write_text(dir / "KORVADEN.CFG", config_text("EDITED.MSG"));
    Bytes archive = read_bytes(dir / "KORVADEN.PAK");
    fs::remove(dir / "KORVADEN.PAK");
    RunResult r = run({}, "");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "open KORVADEN.PAK and \n");
    write_bytes(dir / "KORVADEN.PAK", archive);

    fs::remove(dir / "KORVADEN.CFG");
    fs::create_directory(dir / "KORVADEN.CFG");  // in the way of the file
    r = run({"/LANGUAGE", "edited", "/HELP"}, "", "k");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "\ncreate KORVADEN.CFG and \n" + message(EN, 439) + "\n" + usage);
}

TEST_F(Console, StartUpFailuresEndWithTheirCodes) {
    const std::string es = spanish_file;
    Bytes font = read_bytes(data_dir / "TRAZO.FNT");
    Bytes bad_font = font;
    bad_font[0] ^= 0x20;  // one letter of the signature in the other case
    struct FailureCase {
        const char* what;
        std::vector<std::string> env;
        Bytes archive;  // empty: the whole one
        bool remove_archive;
        std::string config;
        std::string out;
        int code;
    };
    const FailureCase cases[] = {
        {"no mouse driver", {"KORVADEN_MOUSE=none"}, {}, false, "",
         "\n" + message(es, 0) + "\n" + message(es, 1) + "\n", 1},
        {"no archive: the line ends", {}, {}, true, "", formatted(es, 80, "KORVADEN.PAK") + "\n", 1},
        {"no font in the archive", {}, archive_of_members("TRAZO.FNT"), false, "",
         formatted(es, 143, "TRAZO.FNT", "KORVADEN.PAK"), 2},
        {"font with a wrong signature", {}, archive_of_members("", {"TRAZO.FNT", bad_font}), false, "",
         formatted(es, 143, "TRAZO.FNT", "KORVADEN.PAK"), 2},
        {"no item catalogue", {}, archive_of_members("STORES.DAT"), false, "",
         formatted(es, 143, "STORES.DAT", "KORVADEN.PAK"), 1},
        {"no base table", {}, archive_of_members("BASE.DAT"), false, "",
         formatted(es, 143, "BASE.DAT", "KORVADEN.PAK"), 1},
        {"no graphics mode", {"KORVADEN_VIDEO=fail"}, {}, false, "", "\n" + message(es, 6) + "\n", 3},
        {"no title picture", {}, archive_of_members("KORVADEN.PCX"), false, "",
         formatted(es, 145, "KORVADEN.PCX", "KORVADEN.PAK"), 1},
        {"message file of the configuration missing", {}, {}, false,
         "FICHERO_MENSAJES = \"NADA.MSG\"\r\n", cannot_open_catalogue("NADA.MSG"), 1},
        {"the English failure texts", {"KORVADEN_VIDEO=fail"}, {}, false, config_text(EN),
         "\n" + message(EN, 6) + "\n", 3},
    };
    Bytes whole = read_bytes(dir / "KORVADEN.PAK");
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "KORVADEN.PAK");
        if (!c.remove_archive) write_bytes(dir / "KORVADEN.PAK", c.archive.empty() ? whole : c.archive);
        fs::remove(dir / "KORVADEN.CFG");
        if (!c.config.empty()) write_text(dir / "KORVADEN.CFG", c.config);
        RunResult r = run({}, "", "", c.env);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
