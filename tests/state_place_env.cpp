// No test writes into the real player's own place (~/.local/state): the
// whole test program has one of its own under the build directory, which
// the fixtures that look at it replace with theirs.
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

const bool state_place_set = [] {
    std::string place = std::string(KOR_BUILD_DIR) + "/test-state-" + std::to_string(getpid());
#ifdef _WIN32
    _putenv_s("LOCALAPPDATA", place.c_str());  // where the Windows program keeps its own
#else
    setenv("XDG_STATE_HOME", place.c_str(), 1);
#endif
    return true;
}();

}  // namespace
