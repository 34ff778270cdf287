// A tap on the close box while an entry field waits for typing: the press
// that ends the field is the one the close box answers, as it is for a
// click held down.
#include "e2e_stores_game.h"

namespace {

using namespace e2e;

class FieldTaps : public HandMadeGame {
protected:
    void SetUp() override {
        HandMadeGame::SetUp();
        name_soldiers();
        snapshot();
    }
};

TEST_F(FieldTaps, TapOnTheCloseBoxEndsTheProgramFromEveryField) {
    const struct {
        const char* field;
        const char* open;  // the steps that leave the field waiting
    } cases[] = {
        {"funds", "click 319 180\nwait 3\n"},
        {"soldier name", "click 174 300\nwait 3\nclick 200 143\nwait 3\n"},
        {"base name", "click 319 300\nwait 3\nclick 200 143\nwait 3\n"},
        {"soldier value", "click 174 300\nwait 3\nclick 229 172\nwait 3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        for (const char* how : {"click", "tap"}) {
            SCOPED_TRACE(how);
            RunResult r = run({"/LOAD", "1"}, std::string("wait 2\n") + c.open + how + " 110 110\nwait 30\n");
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.out, closing("ENGLISH.MSG"));
            expect_files();
        }
    }
}

}  // namespace
