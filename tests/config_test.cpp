// KORVADEN.CFG: the byte-by-byte reader, the file as written, and a write
// that fails.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "editors/settings.h"
#include "platform/platform.h"
#include "runtime/config.h"

namespace {

namespace fs = std::filesystem;

const std::string spanish_file = "ESPA\xA5OL.MSG";

class ConfigTest : public ::testing::Test {
protected:
    fs::path saved_dir, dir;

    void SetUp() override {
        saved_dir = fs::current_path();
        std::string tmpl = std::string(KOR_BUILD_DIR) + "/config-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        fs::current_path(dir);
        config_missing = 0;
    }
    void TearDown() override {
        dos_clear_failures();
        fs::current_path(saved_dir);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

struct ReadCase {
    const char* what;
    std::string file;
    std::string message_file;
    int max_value, changing_value, range;
};

TEST_F(ConfigTest, ReadsKeysAndValuesByteByByte) {
    const ReadCase cases[] = {
        {"as written", "FICHERO_MENSAJES = \"ENGLISH.MSG\"\r\nMAX_SOLDIER_VALUE = 90\r\n"
                       "MAX_SOLDIER_CHANGING_VALUE = 80\r\nRANDOM_RANGE = 7\r\n",
         "ENGLISH.MSG", 90, 80, 7},
        {"empty file", "", spanish_file, 200, 170, 20},
        {"300 keeps its lower 8 bits", "MAX_SOLDIER_VALUE = 300\r\n", spanish_file, 44, 170, 20},
        {"-1 is 255", "RANDOM_RANGE = -1\r\n", spanish_file, 200, 170, 255},
        {"0 is held", "RANDOM_RANGE = 0\r\n", spanish_file, 200, 170, 0},
        {"a letter in a number, the rest read on",
         "MAX_SOLDIER_VALUE = 90\r\nRANDOM_RANGE = x5\r\nMAX_SOLDIER_CHANGING_VALUE = 60\r\n",
         spanish_file, 90, 60, 20},
        {"letters only", "MAX_SOLDIER_VALUE = 90\r\nMAX_SOLDIER_CHANGING_VALUE = abc\r\n",
         spanish_file, 90, 170, 20},
        {"an unquoted text swallows the rest",
         "MAX_SOLDIER_VALUE = 90\r\nFICHERO_MENSAJES = ENGLISH.MSG\r\nRANDOM_RANGE = 5\r\n",
         spanish_file, 90, 170, 20},
        {"a last number without its line end", "MAX_SOLDIER_VALUE = 90\r\nRANDOM_RANGE = 7",
         spanish_file, 90, 170, 20},
        {"keys on one line with commas", "MAX_SOLDIER_VALUE,90,RANDOM_RANGE,5,", spanish_file, 90, 170, 5},
        {"lower-case keys are other keys", "max_soldier_value = 90\r\nrandom_range = 5\r\n",
         spanish_file, 200, 170, 20},
        {"unknown keys and their values pass", "COLOUR = 12\r\nNAME = \"X\"\r\nRANDOM_RANGE = 9\r\n",
         spanish_file, 200, 170, 9},
        {"the last of a repeated key wins", "RANDOM_RANGE = 9\r\nRANDOM_RANGE = 11\r\n", spanish_file,
         200, 170, 11},
        {"blanks inside a key are dropped", "RANDOM_ RANGE = 9\r\n", spanish_file, 200, 170, 9},
        {"2.5 reads as 25", "RANDOM_RANGE = 2.5\r\n", spanish_file, 200, 170, 25},
        {"LF alone does not end a number", "RANDOM_RANGE = 9\nMAX_SOLDIER_VALUE = 1\r\n", spanish_file,
         200, 170, 20},
        {"a text value does not span lines", "FICHERO_MENSAJES = \"ENG\r\nLISH.MSG\"\r\nRANDOM_RANGE = 3\r\n",
         spanish_file, 200, 170, 3},
        {"a name of 39 characters fits",
         "FICHERO_MENSAJES = \"" + std::string(35, 'A') + ".MSG\"\r\n", std::string(35, 'A') + ".MSG",
         200, 170, 20},
        {"a name of 40 characters does not",
         "FICHERO_MENSAJES = \"" + std::string(36, 'A') + ".MSG\"\r\nRANDOM_RANGE = 3\r\n",
         spanish_file, 200, 170, 3},
        {"the Spanish name in UTF-8, as an editor of today saves it",
         "FICHERO_MENSAJES = \"ESPA\xC3\x91OL.MSG\"\r\nRANDOM_RANGE = 3\r\n", spanish_file, 200, 170, 3},
        {"a German name in UTF-8", "FICHERO_MENSAJES = \"STRA\xC3\x9F" "E.MSG\"\r\n", "STRA\xE1" "E.MSG", 200,
         170, 20},
        {"UTF-8 of 40 bytes is 39 characters",
         "FICHERO_MENSAJES = \"" + std::string(34, 'A') + "\xC3\x91.MSG\"\r\n", std::string(34, 'A') + "\xA5.MSG",
         200, 170, 20},
        {"UTF-8 without a code in code page 437 stays as it is",
         "FICHERO_MENSAJES = \"EURO\xE2\x82\xAC.MSG\"\r\n", "EURO\xE2\x82\xAC.MSG", 200, 170, 20},
        {"code page 437 that is no UTF-8 stays as it is", "FICHERO_MENSAJES = \"\x80\x81.MSG\"\r\n",
         "\x80\x81.MSG", 200, 170, 20},
        {"a value longer than the token buffer",
         "FICHERO_MENSAJES = \"" + std::string(200, 'A') + "\"\r\nRANDOM_RANGE = 3\r\n", spanish_file,
         200, 170, 3},
        {"a number longer than the token buffer",
         "MAX_SOLDIER_VALUE = " + std::string(100, '1') + "\r\nRANDOM_RANGE = 3\r\n", spanish_file, 200,
         170, 3},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        write("KORVADEN.CFG", c.file);
        config_missing = 0;
        EXPECT_EQ(read_config("KORVADEN.CFG"), 0);
        EXPECT_EQ(config_missing, 0);
        EXPECT_EQ(std::string(message_file_name), c.message_file);
        EXPECT_EQ(max_soldier_value, c.max_value);
        EXPECT_EQ(max_soldier_changing_value, c.changing_value);
        EXPECT_EQ(random_range, c.range);
    }
}

TEST_F(ConfigTest, MissingFileKeepsTheDefaults) {
    snprintf(message_file_name, MESSAGE_FILE_NAME_SIZE, "OTHER.MSG");
    max_soldier_value = 1;
    EXPECT_EQ(read_config("KORVADEN.CFG"), 1);
    EXPECT_EQ(config_missing, 1);
    EXPECT_EQ(std::string(message_file_name), spanish_file);
    EXPECT_EQ(max_soldier_value, 200);
    EXPECT_EQ(max_soldier_changing_value, 170);
    EXPECT_EQ(random_range, 20);
}

TEST_F(ConfigTest, WritesFourLinesAndReadsThemBack) {
    write("KORVADEN.CFG", "MAX_SOLDIER_VALUE = 300\r\nRANDOM_RANGE = 0\r\nOTHER = 1\r\n");
    ASSERT_EQ(read_config("KORVADEN.CFG"), 0);
    snprintf(message_file_name, MESSAGE_FILE_NAME_SIZE, "%s", spanish_file.c_str());
    ASSERT_EQ(write_config("KORVADEN.CFG"), 0);
    EXPECT_EQ(read("KORVADEN.CFG"),
              "FICHERO_MENSAJES = \"ESPA\xA5OL.MSG\"\r\n"
              "MAX_SOLDIER_VALUE = 44\r\n"
              "MAX_SOLDIER_CHANGING_VALUE = 170\r\n"
              "RANDOM_RANGE = 0\r\n");
    max_soldier_value = 0;
    ASSERT_EQ(read_config("KORVADEN.CFG"), 0);
    EXPECT_EQ(std::string(message_file_name), spanish_file);
    EXPECT_EQ(max_soldier_value, 44);
    EXPECT_EQ(max_soldier_changing_value, 170);
    EXPECT_EQ(random_range, 0);
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "KORVADEN.CFG");
}

TEST_F(ConfigTest, FailedWriteLeavesTheOldFile) {
    const std::string old = "RANDOM_RANGE = 9\r\n";
    const DosFailOp failures[] = {DOS_FAIL_CREATE, DOS_FAIL_WRITE, DOS_FAIL_SYNC, DOS_FAIL_CLOSE,
                                  DOS_FAIL_RENAME};
    for (DosFailOp op : failures) {
        SCOPED_TRACE(op);
        write("KORVADEN.CFG", old);
        dos_inject_failure(op, 1);
        EXPECT_NE(write_config_file("KORVADEN.CFG"), 0);
        dos_clear_failures();
        EXPECT_EQ(read("KORVADEN.CFG"), old);
        int files = 0;
        for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
        EXPECT_EQ(files, 1);
    }
    // A read-only file cannot be written, so it stays as it was.
    write("KORVADEN.CFG", old);
    ASSERT_EQ(chmod((dir / "KORVADEN.CFG").string().c_str(), 0444), 0);
    EXPECT_EQ(write_config_file("KORVADEN.CFG"), DOS_REPLACE_READ_ONLY);
    EXPECT_EQ(read("KORVADEN.CFG"), old);
    ASSERT_EQ(chmod((dir / "KORVADEN.CFG").string().c_str(), 0644), 0);
}

}  // namespace
