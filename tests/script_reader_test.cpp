// The script reader takes any bytes without a fault: action words followed
// only by blanks, a bare `type`, lines without an end, controls and bytes
// that are no UTF-8. (Found by fuzzing: such lines once aborted the program
// or read an uninitialised buffer.)
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/host.h"

namespace {

namespace fs = std::filesystem;

int read_script(const std::string& text) {
    fs::path path = fs::temp_directory_path() / ("korscript-" + std::to_string(getpid()) + ".txt");
    FILE* f = fopen(path.string().c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    int result = load_script(path.string().c_str());
    forget_script();
    fs::remove(path);
    use_headless_backend();
    return result;
}

TEST(ScriptReader, BlankArgumentsAndOddBytesAreReadOrRefusedWithoutAFault) {
    struct Case {
        std::string text;
        int result;  // 0 read, 1 a line refused
    };
    const Case cases[] = {
        {"press \n", 0},
        {"close\t\n", 0},
        {"release \t \n", 0},
        {"press", 0},
        {"type\n", 1},
        {"type", 1},
        {"type \t", 1},
        {"key \n", 1},
        {"move \t\n", 1},
        {"ctrl  ", 1},
        {"shot\t\t", 1},
        {"wait \r\n", 1},
        {std::string("\0\0\0", 3), 1},
        {"\xFF\xFE\xFD\n\x80", 1},
        {std::string(100000, 'x'), 1},
        {"type " + std::string(20000, 'a') + "\n", 0},
        {"#\n \t\n\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(read_script(c.text), c.result);
    }
}

}  // namespace
