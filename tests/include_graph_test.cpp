// The include graph of the program's sources: SDL, libpng and the headers of
// the operating system are included only by the host layer in src/platform,
// and each folder includes only itself and the folders below it. Each
// failure names the file, the line and the rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Include {
    std::string file;  // relative to src/, e.g. "screen/video.cpp"
    int line;
    std::string target;  // as written, with its <> or ""
};

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a);
}

// Every #include of every source and header under src/.
std::vector<Include> read_includes(void) {
    std::vector<Include> out;
    fs::path src = fs::path(KOR_SOURCE_DIR) / "src";
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path());
        std::string text;
        int number = 0;
        std::string relative = fs::relative(entry.path(), src).generic_string();
        while (std::getline(in, text)) {
            number++;
            std::string line = trimmed(text);
            if (line.rfind('#', 0) != 0) continue;
            line = trimmed(line.substr(1));
            if (line.rfind("include", 0) != 0) continue;
            line = trimmed(line.substr(7));
            size_t end = line.find_first_of(line[0] == '<' ? ">" : "\"", 1);
            out.push_back({relative, number, line.substr(0, end == std::string::npos ? line.size() : end + 1)});
        }
    }
    std::sort(out.begin(), out.end(), [](const Include& a, const Include& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    return out;
}

// The headers of the C++ standard library, the C ones in both their forms.
const std::set<std::string>& standard_headers(void) {
    static const std::set<std::string> names = [] {
        std::set<std::string> s = {
            "algorithm", "array", "atomic", "bit", "bitset", "charconv", "chrono", "compare", "concepts",
            "deque", "exception", "functional", "initializer_list", "iterator", "limits", "list", "map",
            "memory", "new", "numeric", "optional", "ratio", "set", "span", "string", "string_view",
            "tuple", "type_traits", "unordered_map", "unordered_set", "utility", "variant", "vector"};
        for (const char* c : {"assert", "ctype", "errno", "float", "inttypes", "limits", "math", "stdarg",
                              "stddef", "stdint", "stdio", "stdlib", "string", "time"}) {
            s.insert(std::string("c") + c);
            s.insert(std::string(c) + ".h");
        }
        return s;
    }();
    return names;
}

// The file that a quoted include names, relative to src/ (or to the build's
// folder of generated headers, which takes the same layers), looked for
// beside the including file, then from src/, then among the generated ones
// (as the build does); "" when none.
std::string project_file(const Include& i, const std::string& name) {
    fs::path src = fs::path(KOR_SOURCE_DIR) / "src";
    fs::path generated = fs::path(KOR_BUILD_DIR) / "generated";
    const std::pair<fs::path, fs::path> candidates[] = {
        {src / fs::path(i.file).parent_path() / name, src}, {src / name, src}, {generated / name, generated}};
    for (const auto& [candidate, root] : candidates) {
        if (fs::is_regular_file(candidate)) {
            return fs::relative(fs::weakly_canonical(candidate), fs::weakly_canonical(root)).generic_string();
        }
    }
    return "";
}

std::string subsystem_of(const std::string& file) {
    return file.substr(0, file.find('/'));
}

std::string where(const Include& i) {
    return "src/" + i.file + ":" + std::to_string(i.line) + " includes " + i.target;
}

TEST(IncludeGraph, OnlyTheHostLayerIncludesSdlOrTheSystem) {
    std::vector<Include> all = read_includes();
    ASSERT_GT(all.size(), 50u) << "the sources were not found under " << KOR_SOURCE_DIR;
    int host_includes = 0;
    for (const Include& i : all) {
        std::string name = i.target.substr(1, i.target.size() - 2);
        // A quoted include that is none of our files is a system header too.
        if (i.target[0] == '"' && !project_file(i, name).empty()) continue;
        if (subsystem_of(i.file) == "platform") {
            host_includes++;
            continue;
        }
        EXPECT_TRUE(standard_headers().count(name)) << where(i) << ": SDL, libpng and the system belong in src/platform";
    }
    // The check sees the host layer's own includes of SDL and the system.
    EXPECT_GT(host_includes, 0);
}

// The folders of src/, bottom to top: each may include only itself and the
// folders before it.
const std::vector<std::string> layers = {"platform", "runtime", "resources", "screen",
                                         "savegame", "editors", "shell"};

int layer_of(const std::string& folder) {
    auto it = std::find(layers.begin(), layers.end(), folder);
    return it == layers.end() ? -1 : (int)(it - layers.begin());
}

// What is wrong with one include of a project file (target relative to
// src/), "" when it keeps the order.
std::string layer_fault(const Include& i, const std::string& target) {
    std::string from = subsystem_of(i.file);
    if (layer_of(from) < 0) return where(i) + ": src/" + from + "/ is in no layer; give it its place in the list";
    if (target.find('/') == std::string::npos) return "";
    std::string to = subsystem_of(target);
    if (layer_of(to) > layer_of(from)) {
        return where(i) + ": " + from + "/ may include only " + from + "/ and the layers below it, and " + to +
               "/ is above it";
    }
    return "";
}

TEST(IncludeGraph, EachFolderIncludesOnlyItselfAndTheFoldersBelowIt) {
    int checked = 0;
    for (const Include& i : read_includes()) {
        if (i.target[0] != '"') continue;
        std::string target = project_file(i, i.target.substr(1, i.target.size() - 2));
        if (target.empty()) continue;
        checked++;
        std::string fault = layer_fault(i, target);
        EXPECT_EQ(fault, "");
    }
    EXPECT_GT(checked, 100);
}

TEST(IncludeGraph, TheRuleNamesTheFileTheLineAndTheLayers) {
    Include up = {"screen/polls.cpp", 12, "\"editors/settings.h\""};
    EXPECT_EQ(layer_fault(up, "editors/settings.h"),
              "src/screen/polls.cpp:12 includes \"editors/settings.h\": screen/ may include only screen/ and the "
              "layers below it, and editors/ is above it");
    EXPECT_EQ(layer_fault({"shell/startup.cpp", 3, "\"screen/polls.h\""}, "screen/polls.h"), "");
    EXPECT_EQ(layer_fault({"runtime/config.cpp", 4, "\"runtime/catalogue.h\""}, "runtime/catalogue.h"), "");
    EXPECT_NE(layer_fault({"extras/x.cpp", 1, "\"platform/platform.h\""}, "platform/platform.h"), "");
}

}  // namespace
