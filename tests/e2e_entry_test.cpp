// The entry fields inside the real program: closing the window while a
// field waits for keys ends the program as Esc in a screen's loop does,
// with exit code 1 and nothing written, on the plain field (funds), a
// stores-screen field and a base-screen field (which run frame hooks).
#include "e2e_stores_game.h"

namespace {

using namespace e2e;

using EntryFields = HandMadeGame;

TEST_F(EntryFields, ClosingTheWindowInAFieldEndsTheProgramAndWritesNothing) {
    struct Case {
        const char* what;
        const char* script;
    } cases[] = {
        {"funds field", "click 319 180\nwait 3\ntype 99\nwait 2\nclose\n"},
        {"stores name field", "click 464 300\nwait 3\nclick 200 143\nwait 3\ntype Zed\nwait 2\nclose\n"},
        {"stores quantity field", "click 464 300\nwait 3\nclick 410 170\nwait 3\ntype 5\nwait 2\nclose\n"},
        {"base counter field", "click 319 300\nwait 3\nclick 195 365\nwait 3\ntype 7\nwait 2\nclose\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r = run({"/LOAD", "1"}, std::string("wait 2\n") + c.script);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, closing("ENGLISH.MSG"));
        EXPECT_EQ(r.err, "");
        expect_files();
    }
}

}  // namespace
