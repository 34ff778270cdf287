// The message catalogue: numbering of the texts, refusal of files that break
// the format, and the date and time texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "readers_test_util.h"
#include "runtime/catalogue.h"

namespace {

using namespace readers_test;

Bytes catalogue_of(const std::vector<std::string>& texts) {
    Bytes out;
    for (const std::string& t : texts) {
        out.insert(out.end(), t.begin(), t.end());
        out.push_back(0);
    }
    return out;
}

class CatalogueTest : public ScratchDirTest {
protected:
    void TearDown() override {
        release_catalogue();
        ScratchDirTest::TearDown();
    }

    // Loads the bytes as TEST.MSG; the result and what was printed.
    int16_t load(const Bytes& bytes, std::string* printed = nullptr) {
        write_file("TEST.MSG", bytes);
        testing::internal::CaptureStdout();
        int16_t result = load_catalogue("TEST.MSG");
        std::string out = testing::internal::GetCapturedStdout();
        if (printed) *printed = out;
        return result;
    }
};

TEST_F(CatalogueTest, NumbersTextsAcrossTerminators) {
    struct Case {
        std::string file;
        std::vector<std::string> texts;  // texts 0, 1, ... then one past the last
    };
    const Case cases[] = {
        {std::string("A\0BC\0", 5), {"A", "BC", ""}},
        // The byte after a terminator is never one: B gets no number.
        {std::string("A\0\0B\0C\0", 7), {"A", "", "C", ""}},
        {std::string("\0", 1), {"", ""}},
        {std::string("ONE\0TWO\0\0", 9), {"ONE", "TWO", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.file));
        ASSERT_EQ(load(bytes_of(c.file)), 0);
        for (size_t k = 0; k < c.texts.size(); k++) EXPECT_EQ(message_text((int16_t)k), c.texts[k]) << k;
        EXPECT_STREQ(message_text(449), "");
        EXPECT_STREQ(message_text(450), "");
        EXPECT_STREQ(message_text(-1), "");
        release_catalogue();
    }
}

TEST_F(CatalogueTest, RefusesMissingAndMalformedFiles) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(load_catalogue("NONE.MSG"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No puedo abrir NONE.MSG\nUnable to open NONE.MSG");
    EXPECT_STREQ(message_text(0), "");

    Bytes largest(32767, 'x');
    largest.back() = 0;
    Bytes too_large(32768, 'x');
    too_large.back() = 0;
    // The offset table holds CATALOGUE_ENTRIES entries: one text fewer than
    // that fits, as many does not.
    const int most = CATALOGUE_ENTRIES - 1;
    std::vector<std::string> texts_most(most, "t"), texts_too_many(most + 1, "t");
    texts_most[most - 1] = "last";

    struct Case {
        const char* what;
        Bytes file;
        int16_t result;
    };
    const Case cases[] = {
        {"32767 bytes", largest, 0},
        {"32768 bytes", too_large, 1},
        {"empty file", Bytes(), 1},
        {"last byte not NUL", bytes_of(std::string("A\0B", 3)), 1},
        {"one terminator fewer than the table's entries", catalogue_of(texts_most), 0},
        {"as many terminators as the table's entries", catalogue_of(texts_too_many), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string printed;
        EXPECT_EQ(load(c.file, &printed), c.result);
        if (c.result == 0) {
            EXPECT_EQ(printed, "");
        } else {
            EXPECT_EQ(printed, "No puedo abrir TEST.MSG\nUnable to open TEST.MSG");
            EXPECT_STREQ(message_text(0), "");
        }
        release_catalogue();
    }
    ASSERT_EQ(load(catalogue_of(texts_most)), 0);
    EXPECT_STREQ(message_text((int16_t)(most - 1)), "last");
    EXPECT_STREQ(message_text((int16_t)most), "");
}

TEST_F(CatalogueTest, FailedLoadLeavesTheCatalogueInUse) {
    ASSERT_EQ(load(catalogue_of({"first", "second"})), 0);
    EXPECT_EQ(load(catalogue_of(std::vector<std::string>(CATALOGUE_ENTRIES, "t"))), 1);
    EXPECT_STREQ(message_text(1), "second");
    EXPECT_STREQ(message_text(2), "");
}

TEST_F(CatalogueTest, FormatsMessagesWithoutTrustingTheirPlaceholders) {
    ASSERT_EQ(load(catalogue_of({"Falta %s en %s: 100%%", "%s %d %s %s %n", "plain"})), 0);
    char out[64];
    format_message_text(out, sizeof out, 0, "TRAZO.FNT", "KORVADEN.PAK");
    EXPECT_STREQ(out, "Falta TRAZO.FNT en KORVADEN.PAK: 100%");
    format_message_text(out, sizeof out, 1, "a", "b");
    EXPECT_STREQ(out, "a %d b %s %n");
    format_message_text(out, 8, 0, "TRAZO.FNT", "KORVADEN.PAK");
    EXPECT_STREQ(out, "Falta T");
    format_message_text(out, sizeof out, 7, "a", "b");
    EXPECT_STREQ(out, "");
}

TEST_F(CatalogueTest, DateIsWeekdayDayMonthYearJoined) {
    std::vector<std::string> texts(54, "-");
    const char* weekdays[7] = {"Sunday ", "Monday ", "Tuesday ", "Wednesday ", "Thursday ", "Friday ", "Saturday "};
    for (int d = 1; d <= 6; d++) texts[34 + d] = weekdays[d];
    texts[41] = weekdays[0];
    for (int m = 1; m <= 12; m++) texts[41 + m] = " of M" + std::to_string(m) + ", ";
    ASSERT_EQ(load(catalogue_of(texts)), 0);

    int dow, day, month, year;
    get_host_date(&dow, &day, &month, &year);
    char date[80];
    format_date(date);
    std::string expected = std::string(weekdays[dow]) + std::to_string(day) + " of M" + std::to_string(month) +
                           ", " + std::to_string(year);
    EXPECT_EQ(date, expected);

    // The clock may tick during the call: the text is that of the time read
    // just before or just after it.
    auto clock_text = [] {
        int h, m, s;
        get_host_time(&h, &m, &s);
        char t[16];
        snprintf(t, sizeof t, "%02d:%02d:%02d", h, m, s);
        return std::string(t);
    };
    std::string before = clock_text();
    char time[80];
    format_time(time);
    std::string after = clock_text();
    EXPECT_TRUE(time == before || time == after) << time;
    EXPECT_EQ(strlen(time), 8u);
}

}  // namespace
