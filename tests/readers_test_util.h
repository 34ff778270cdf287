// Helpers shared by the tests of the resource readers: a scratch directory
// that is the current directory while a test runs, files written into it,
// and small archives built in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace readers_test {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

inline void write_file(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

inline Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline void put16(Bytes& b, unsigned v) {
    b.push_back((uint8_t)(v & 0xFF));
    b.push_back((uint8_t)(v >> 8 & 0xFF));
}

inline void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back((uint8_t)(v >> 8 * i & 0xFF));
}

struct Member {
    std::string name;
    Bytes data;
};

// An archive of the members in order: count, directory, then the data.
inline Bytes make_archive(const std::vector<Member>& members) {
    Bytes out;
    put16(out, (unsigned)members.size());
    uint32_t at = 2 + 21 * (uint32_t)members.size();
    for (const Member& m : members) {
        uint8_t name[13] = {};
        memcpy(name, m.name.c_str(), std::min<size_t>(m.name.size(), 12));
        out.insert(out.end(), name, name + 13);
        put32(out, at);
        put32(out, (uint32_t)m.data.size());
        at += (uint32_t)m.data.size();
    }
    for (const Member& m : members) out.insert(out.end(), m.data.begin(), m.data.end());
    return out;
}

// A message file of texts 0 to 449: the given ones, "-" for the others.
inline Bytes make_catalogue(const std::map<int, std::string>& texts) {
    Bytes out;
    for (int k = 0; k < 449; k++) {
        auto it = texts.find(k);
        std::string t = it == texts.end() ? "-" : it->second;
        out.insert(out.end(), t.begin(), t.end());
        out.push_back(0);
    }
    return out;
}

// Texts for the messages that the table loaders print, easy to tell apart.
inline const std::map<int, std::string>& loader_texts() {
    static const std::map<int, std::string> texts = {
        {5, "OUT OF ORDER"},
        {82, "NO MEMORY\n"},
        {143, "MISSING OR DAMAGED %s IN %s\n"},
        {145, "CANNOT LOAD %s FROM %s\n"},
    };
    return texts;
}

// Runs each test inside a fresh directory under the build directory.
class ScratchDirTest : public ::testing::Test {
protected:
    fs::path saved_dir;
    fs::path dir;

    void SetUp() override {
        saved_dir = fs::current_path();
        std::string tmpl = std::string(KOR_BUILD_DIR) + "/readers-test-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        dir = buf.data();
        fs::current_path(dir);
    }

    void TearDown() override {
        fs::current_path(saved_dir);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

}  // namespace readers_test
