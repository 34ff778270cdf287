// The three built message files, and the message builder mkmsg refusing
// faulty sources.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "runtime/catalogue.h"
#include "screen/font_signature.h"

namespace {

// The program's messages: numbers 0 to 469.
constexpr int MESSAGE_COUNT = 470;


namespace fs = std::filesystem;

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The texts of a message file: text k begins after the k-th NUL.
std::vector<std::string> split_texts(const std::string& file)
{
    std::vector<std::string> texts;
    size_t start = 0;
    for (size_t i = 0; i < file.size(); i++) {
        if (file[i] == 0) {
            texts.push_back(file.substr(start, i - start));
            start = i + 1;
        }
    }
    return texts;
}

// The placeholders of a text in order, each as its length letters and
// conversion ("s", "d", "ld").
std::string placeholders_of(const std::string& text)
{
    std::string kinds;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '%')
            continue;
        size_t j = i + 1;
        while (j < text.size() && std::strchr("-+ #0123456789.", text[j]))
            j++;
        std::string kind;
        while (j < text.size() && (text[j] == 'l' || text[j] == 'h'))
            kind += text[j++];
        if (j < text.size())
            kind += text[j];
        if (!kinds.empty())
            kinds += ",";
        kinds += kind;
        i = j;
    }
    return kinds;
}

// ---------------------------------------------------------------------------
// The built files
// ---------------------------------------------------------------------------

struct BuiltFile {
    const char* name;
};

void PrintTo(const BuiltFile& file, std::ostream* out) { *out << file.name; }

class BuiltMessages : public ::testing::TestWithParam<BuiltFile> {};

TEST_P(BuiltMessages, KeepTheLoadersRulesAndTheRoles)
{
    std::string file = read_file(fs::path(KOR_BUILD_DIR) / "data" / fs::u8path(GetParam().name));
    ASSERT_FALSE(file.empty()) << GetParam().name;
    EXPECT_LT(file.size(), 32768u);
    EXPECT_EQ(0, file.back());
    EXPECT_EQ(std::string::npos, file.find(std::string("\0\0", 2)));

    std::vector<std::string> texts = split_texts(file);
    ASSERT_GE(texts.size(), (size_t)MESSAGE_COUNT);
    EXPECT_LT(texts.size(), (size_t)CATALOGUE_ENTRIES);
    for (int k = 0; k < MESSAGE_COUNT; k++)
        EXPECT_FALSE(texts[k].empty()) << "message " << k;

    // The formats the program fills; every other text carries no % at all.
    const std::map<int, std::string> formats = {
        {80, "s"}, {83, "s"}, {143, "s,s"}, {145, "s,s"}, {147, "s,ld"}, {283, "d,d"},
        {440, "s"}, {441, "s"}, {442, "s"}, {443, "s"}, {444, "s,s"},
        {445, "s"}, {446, "s"}, {447, "s,s"}, {448, "s"}, {450, "s,s"}, {451, "s"},
        {455, "s"}, {456, "d"}, {458, "d"}, {460, "s"}, {461, "d,s"}, {462, "s"}, {465, "s"}, {466, "s"},
        {467, "s"}, {468, "d"}, {469, "s"},
    };
    for (int k = 0; k < MESSAGE_COUNT; k++) {
        auto it = formats.find(k);
        EXPECT_EQ(it == formats.end() ? "" : it->second, placeholders_of(texts[k]))
            << "message " << k << ": " << texts[k];
    }

    // The yes and no keys: upper-case letters, not the same.
    EXPECT_GE(texts[33][0], 'A');
    EXPECT_LE(texts[33][0], 'Z');
    EXPECT_GE(texts[34][0], 'A');
    EXPECT_LE(texts[34][0], 'Z');
    EXPECT_NE(texts[33][0], texts[34][0]);

    // Texts for the graphic screen are single lines: only the message box
    // texts may break with a CR, only console texts end lines with a LF.
    for (int k = 0; k < MESSAGE_COUNT; k++) {
        if (texts[k] == "-")
            continue;
        bool console = k <= 1 || k == 6 || k == 78 || k == 79 || k == 82 || k == 143 ||
                       k == 145 || (k >= 281 && k <= 288) || k == 297 || k == 298 ||
                       (k >= 343 && k <= 348) || (k >= 396 && k <= 400) || k == 439 || (k >= 445 && k <= 454) ||
                       (k >= 456 && k <= 469);
        bool box = k == 84 || k == 147 || (k >= 440 && k <= 444) || k == 455;
        if (!console) {
            EXPECT_EQ(std::string::npos, texts[k].find('\n')) << "message " << k;
        }
        if (!box) {
            EXPECT_EQ(std::string::npos, texts[k].find('\r')) << "message " << k;
        }
        EXPECT_EQ(std::string::npos, texts[k].find('\t')) << "message " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, BuiltMessages,
                         ::testing::Values(BuiltFile{"ESPAÑOL.MSG"}, BuiltFile{"ENGLISH.MSG"},
                                           BuiltFile{"DEUTSCHE.MSG"}),
                         [](const ::testing::TestParamInfo<BuiltFile>& info) {
                             return std::string(info.param.name).substr(0, 2);
                         });

// The program finds each file under the name it uses, in code page 437, and
// numbers its texts as they were written.
TEST(BuiltMessages, LoadIntoTheCatalogueUnderTheProgramsNames)
{
    struct Pair {
        const char* dos_name;
        const char* host_name;
    } pairs[] = {
        {"data\\ESPA\xA5OL.MSG", "ESPAÑOL.MSG"},
        {"data\\ENGLISH.MSG", "ENGLISH.MSG"},
        {"data\\DEUTSCHE.MSG", "DEUTSCHE.MSG"},
    };
    fs::path was = fs::current_path();
    fs::current_path(KOR_BUILD_DIR);
    for (const Pair& pair : pairs) {
        std::vector<std::string> texts =
            split_texts(read_file(fs::path("data") / fs::u8path(pair.host_name)));
        ASSERT_GE(texts.size(), (size_t)MESSAGE_COUNT);
        ASSERT_EQ(0, load_catalogue(pair.dos_name)) << pair.host_name;
        for (int k = 0; k < MESSAGE_COUNT; k++)
            EXPECT_EQ(texts[k], message_text((int16_t)k)) << pair.host_name << " message " << k;
        release_catalogue();
    }
    fs::current_path(was);
}

TEST(BuiltMessages, SpanishIsCodePage437)
{
    std::string file = read_file(fs::path(KOR_BUILD_DIR) / "data" / fs::u8path("ESPAÑOL.MSG"));
    std::vector<std::string> texts = split_texts(file);
    ASSERT_GE(texts.size(), (size_t)MESSAGE_COUNT);
    // "Sí": S and the code page 437 byte of i acute (0xA1), no UTF-8 left.
    EXPECT_EQ(std::string("S\xA1"), texts[33]);
    EXPECT_EQ(std::string::npos, file.find('\xC3'));
}

// ---------------------------------------------------------------------------
// The builder on faulty sources
// ---------------------------------------------------------------------------

// A font in which every glyph is 8 pixels wide, but the full stop 2 and the
// space 4: widths are easy to count and to hit exactly.
std::string make_fixture_font()
{
    std::string font(font_signature, sizeof font_signature);
    font.append(15, '\0');
    for (int code = 32; code <= 255; code++) {
        int width = code == '.' ? 2 : code == ' ' ? 4 : 8;
        font += (char)(width - 1);
        font += (char)0;  // one row high
        font += (char)0;
        font += (char)0;  // every glyph shares the same pixels
    }
    font.append(5, '\0');
    font.append(16, '\x0F');
    return font;
}

// A source that the real role table accepts: one short text per number, with
// the placeholders that the program fills.
// Each number of roles.txt with its FORMAT ("-", "%s", "%s%s", "%d%d"...).
std::map<int, std::string> role_formats()
{
    std::map<int, std::string> formats;
    std::istringstream roles(read_file(fs::path(KOR_SOURCE_DIR) / "data" / "messages" / "roles.txt"));
    for (std::string line; std::getline(roles, line);) {
        std::istringstream words(line);
        std::string numbers, format;
        if (!(words >> numbers >> format) || numbers[0] == '#')
            continue;
        std::istringstream list(numbers);
        for (std::string item; std::getline(list, item, ',');) {
            size_t dash = item.find('-');
            int first = std::stoi(item.substr(0, dash));
            int last = dash == std::string::npos ? first : std::stoi(item.substr(dash + 1));
            for (int k = first; k <= last; k++)
                formats[k] = format;
        }
    }
    return formats;
}

// The highest number the program uses.
int last_message_number()
{
    return role_formats().rbegin()->first;
}

std::map<int, std::string> make_good_texts()
{
    std::map<int, std::string> texts;
    for (auto& [k, format] : role_formats()) {
        std::string text = "T";
        if (format != "-") {
            text = "A";
            for (size_t at = 0; (at = format.find('%', at)) != std::string::npos; at++) {
                size_t next = format.find('%', at + 1);
                text += " " + format.substr(at, next == std::string::npos ? std::string::npos : next - at);
            }
        }
        texts[k] = text;
    }
    texts[33] = "Y";
    texts[34] = "N";
    texts[147] = "A %s\\r%ld";
    // A box of two lines: on one line its sample would not fit.
    texts[444] = "%s\\r%s";
    return texts;
}

std::string source_of(const std::map<int, std::string>& texts)
{
    std::string source = "# test source\n";
    for (auto& [k, text] : texts)
        source += std::to_string(k) + " \"" + text + "\"\n";
    return source;
}

class MessageBuilder : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        std::string pattern = std::string(KOR_BUILD_DIR) + "/messages-test-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        ASSERT_NE(nullptr, mkdtemp(name.data()));
        dir = name.data();
        write_file(dir / "TRAZO.FNT", make_fixture_font());
    }

    void TearDown() override { fs::remove_all(dir); }

    // Runs mkmsg on the source with the real role table; its exit code, and
    // what it printed in *errors.
    int build(const std::string& source, std::string* errors, bool with_font = true)
    {
        write_file(dir / "source.txt", source);
        std::string command = std::string("\"") + KOR_BUILD_DIR + "/tools/mkmsg\" --roles \"" +
                              KOR_SOURCE_DIR + "/data/messages/roles.txt\" " +
                              (with_font ? "--font \"" + (dir / "TRAZO.FNT").string() + "\" " : "") +
                              "--out \"" + (dir / "OUT.MSG").string() + "\" \"" +
                              (dir / "source.txt").string() + "\" 2> \"" +
                              (dir / "errors.txt").string() + "\"";
        int status = std::system(command.c_str());
        *errors = read_file(dir / "errors.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(MessageBuilder, BuildsAGoodSource)
{
    std::string errors;
    ASSERT_EQ(0, build(source_of(make_good_texts()), &errors)) << errors;
    std::vector<std::string> texts = split_texts(read_file(dir / "OUT.MSG"));
    ASSERT_EQ((size_t)last_message_number() + 1, texts.size());
    EXPECT_EQ("A %s\r%ld", texts[147]);
    EXPECT_FALSE(fs::exists(dir / "OUT.MSG.tmp"));
}

struct FaultCase {
    const char* what;
    int number;          // the text replaced (or left out when text is null), or -1
    const char* text;    // its new text, in source syntax; <NUL> stands for a NUL byte
    const char* append;  // source lines added at the end, or null
    const char* expected;
};

void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.what; }

class MessageBuilderFaults : public MessageBuilder,
                             public ::testing::WithParamInterface<FaultCase> {};

TEST_P(MessageBuilderFaults, RefusesTheSourceAndWritesNothing)
{
    const FaultCase& fault = GetParam();
    std::map<int, std::string> texts = make_good_texts();
    if (fault.number >= 0) {
        if (fault.text)
            texts[fault.number] = fault.text;
        else
            texts.erase(fault.number);
    }
    std::string source = source_of(texts) + (fault.append ? fault.append : "");
    for (size_t at; (at = source.find("<NUL>")) != std::string::npos;)
        source.replace(at, 5, std::string(1, '\0'));
    write_file(dir / "OUT.MSG", "old file");
    std::string errors;
    EXPECT_EQ(1, build(source, &errors)) << errors;
    EXPECT_NE(std::string::npos, errors.find(fault.expected)) << errors;
    EXPECT_EQ("old file", read_file(dir / "OUT.MSG"));
    EXPECT_FALSE(fs::exists(dir / "OUT.MSG.tmp"));
}

// The last number the catalogue holds, one past it, and a number no role names.
const std::string beyond_line = std::to_string(CATALOGUE_ENTRIES - 1) + " \"far\"\n";
const std::string beyond_error =
    "message " + std::to_string(CATALOGUE_ENTRIES - 1) + ": beyond " + std::to_string(CATALOGUE_ENTRIES - 2);
const std::string open_line = std::to_string(CATALOGUE_ENTRIES - 2) + " \"open\n";

const FaultCase fault_cases[] = {
    {"missing", 200, nullptr, nullptr, "message 200: missing"},
    {"duplicate", -1, nullptr, "200 \"again\"\n", "message 200: duplicate number"},
    {"out_of_order", 12, nullptr, "12 \"late\"\n", "message 12: out of order (after message"},
    {"empty", 200, "", nullptr, "message 200: empty text"},
    {"not_cp437", 200, "Euro \xE2\x82\xAC", nullptr, "has no code in code page 437"},
    {"two_nuls", 200, "T<NUL>", nullptr, "message 200: a NUL byte in the text: with the NUL that ends it, two NULs in a row"},
    {"bad_utf8", 200, "\xC3(", nullptr, "not valid UTF-8"},
    {"raw_tab", 200, "a\tb", nullptr, "raw control character"},
    {"unknown_escape", 200, "a\\qb", nullptr, "unknown escape"},
    {"no_closing_quote", -1, nullptr, open_line.c_str(), "no closing quote"},
    {"beyond_catalogue", -1, nullptr, beyond_line.c_str(), beyond_error.c_str()},
    {"placeholder_kind", 147, "A %s\\r%d", nullptr, "placeholders (s,d) differ from what the program passes (s,ld)"},
    {"placeholder_order", 147, "A %ld\\r%s", nullptr, "placeholders (ld,s) differ"},
    {"placeholder_missing", 283, "A %d", nullptr, "placeholders (d) differ"},
    {"placeholder_in_plain_text", 12, "Quit %s", nullptr, "placeholders (s) differ from what the program passes (none)"},
    {"percent_sign", 12, "100%%", nullptr, "a literal %"},
    {"lone_percent", 12, "100%", nullptr, "a % at the end"},
    {"star_width", 283, "A %*d %d", nullptr, "a * width"},
    {"label_too_wide", 15, "OKOKO...", nullptr, "message 15: 46 pixels wide, the label has room for 44"},
    {"button_caption_too_wide", 13, "Grabar!", nullptr, "message 13: 56 pixels wide, the label has room for 54"},
    {"title_too_wide", 99, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", nullptr, "288 pixels wide, the panel title has room for 283"},
    {"hint_too_wide", 200, "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH", nullptr,
     "624 pixels wide, the status line hint has room for 620"},
    {"wrapped_text_too_wide", 86, "days of being wounded", nullptr, "\"255 days of being wounded\""},
    {"box_line_cut", 84, "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", nullptr, "240 pixels wide from x 203: the message box cuts it at x 437"},
    {"box_three_lines", 84, "A\\rB\\rC", nullptr, "3 lines: the message box has room for 2"},
    {"box_filled_path_too_wide", 80, "Unable to open the file %s", nullptr, "GAME_10\\SOLDIER.DAT"},
    {"cr_in_label", 15, "O\\rK", nullptr, "a CR (\\r) has no place in a label"},
    {"lf_in_hint", 200, "Quit\\n", nullptr, "a LF (\\n) has no place in a status line hint"},
    {"console_line_too_long", 0,
     "0123456789012345678901234567890123456789012345678901234567890123456789012345678901", nullptr,
     "a console line of 82 characters"},
    {"yes_lower_case", 33, "yes", nullptr, "must be a letter A to Z"},
    {"yes_equals_no", 34, "Yo", nullptr, "the yes and no keys are the same letter"},
    {"date_too_wide", 50, " of the month of September in ", nullptr, "the date box has room for 223"},
};

INSTANTIATE_TEST_SUITE_P(Cases, MessageBuilderFaults, ::testing::ValuesIn(fault_cases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.what);
                         });

TEST_F(MessageBuilder, AcceptsTextsThatFitExactly)
{
    std::map<int, std::string> texts = make_good_texts();
    texts[15] = "OKOKO..";  // 5 x 8 + 2 x 2 = 44 = 345 - 295 - 6
    texts[200] = std::string(77, 'H') + "..";  // 616 + 4 = 620
    std::string errors;
    EXPECT_EQ(0, build(source_of(texts), &errors)) << errors;
}

TEST_F(MessageBuilder, ReportsEveryFaultWithItsLine)
{
    std::map<int, std::string> texts = make_good_texts();
    texts[15] = "Much too wide";
    texts[147] = "A %d";
    std::string errors;
    EXPECT_EQ(1, build(source_of(texts), &errors)) << errors;
    // The source starts with one comment line, so message k is on line k + 2.
    EXPECT_NE(std::string::npos, errors.find("source.txt:17: message 15:")) << errors;
    EXPECT_NE(std::string::npos, errors.find("source.txt:149: message 147:")) << errors;
    EXPECT_NE(std::string::npos, errors.find("refused, 2 faults")) << errors;
}

TEST_F(MessageBuilder, WithoutAFontChecksAllButTheWidths)
{
    std::map<int, std::string> texts = make_good_texts();
    texts[15] = "Much too wide";
    std::string errors;
    EXPECT_EQ(0, build(source_of(texts), &errors, false)) << errors;
    texts[147] = "A %d";
    EXPECT_EQ(1, build(source_of(texts), &errors, false)) << errors;
}

}  // namespace

// ---------------------------------------------------------------------------
// The header of the message names
// ---------------------------------------------------------------------------

class MessageNames : public MessageBuilder {
protected:
    // Runs mkmsg --header on a role table; its exit code, and what it
    // printed in *errors.
    int write_header(const std::string& roles, std::string* errors)
    {
        write_file(dir / "roles.txt", roles);
        std::string command = std::string("\"") + KOR_BUILD_DIR + "/tools/mkmsg\" --roles \"" +
                              (dir / "roles.txt").string() + "\" --header \"" + (dir / "names.h").string() +
                              "\" 2> \"" + (dir / "errors.txt").string() + "\"";
        int status = std::system(command.c_str());
        *errors = read_file(dir / "errors.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(MessageNames, EachNamedNumberIsOneConstant)
{
    std::string errors;
    ASSERT_EQ(0, write_header("0-1  -  console name=MSG_FIRST_PAIR\n"
                              "2    -  unused\n"
                              "3    %s console args=X name=MSG_CANNOT_OPEN_2 # a comment\n"
                              "3    %s box\n",
                              &errors))
        << errors;
    std::string header = read_file(dir / "names.h");
    EXPECT_NE(std::string::npos, header.find("#pragma once")) << header;
    EXPECT_NE(std::string::npos, header.find("enum {\n    MSG_FIRST_PAIR = 0,\n    MSG_CANNOT_OPEN_2 = 3,\n};\n"))
        << header;
    EXPECT_FALSE(fs::exists(dir / "names.h.tmp"));
}

TEST_F(MessageNames, RefusesNamesThatAreBadOrTwice)
{
    const struct {
        const char* roles;
        const char* expected;
    } cases[] = {
        {"0 - console name=msg_low\n", "roles.txt:1: message 0: bad name 'msg_low'"},
        {"0 - console name=YES\n", "bad name 'YES'"},
        {"0 - console name=MSG_\n", "bad name 'MSG_'"},
        {"0 - console name=MSG_A__B\n", "bad name 'MSG_A__B'"},
        {"0 - console name=MSG_A_\n", "bad name 'MSG_A_'"},
        {"0 - console name=MSG_A-B\n", "bad name 'MSG_A-B'"},
        {"0 - console name=MSG_AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n", "at most 47 characters"},
        {"0 - console name=MSG_A\n1 - console name=MSG_A\n", "roles.txt:2: message 1: the name MSG_A is message 0's already (line 1)"},
        {"0 - console name=MSG_A\n0 - box name=MSG_B\n", "roles.txt:2: message 0: named MSG_A already on line 1"},
        {"0 - console name=MSG_A name=MSG_B\n", "roles.txt:1: more than one name="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.roles);
        write_file(dir / "names.h", "old header");
        std::string errors;
        EXPECT_EQ(2, write_header(c.roles, &errors)) << errors;
        EXPECT_NE(std::string::npos, errors.find(c.expected)) << errors;
        EXPECT_EQ("old header", read_file(dir / "names.h"));
    }
}
