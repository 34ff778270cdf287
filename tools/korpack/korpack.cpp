// korpack: the resource archive KORVADEN.PAK for people and for the build.
//
//   korpack pack OUT.PAK FILE...           pack the files as members
//   korpack list X.PAK                     name, offset and size of each member
//   korpack extract X.PAK DIR [MEMBER...]  write members (all by default) into DIR
//   korpack sheet X.PAK OUT.PNG            a contact sheet of the font, cursor,
//                                          title picture and item and base art
//
// A member is named after its file's base name in upper case, which must be
// a DOS 8.3 name; an archive holds at most 32 members. Files are written to a
// temporary name and renamed into place, so a failed run leaves no half file.
#include "korpack.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "resources/archive.h"

namespace fs = std::filesystem;

namespace {

const char usage[] =
    "usage: korpack pack OUT.PAK FILE...\n"
    "       korpack list X.PAK\n"
    "       korpack extract X.PAK DIR [MEMBER...]\n"
    "       korpack sheet X.PAK OUT.PNG\n";

struct PackMember {
    std::string name;
    std::vector<uint8_t> data;
};

bool valid_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || strchr("!#$%&'()-@^_{}~", c);
}

// The member name of a file: its base name in upper case, if that is an 8.3
// name; empty otherwise.
std::string member_name_of(const std::string& path) {
    std::string base = fs::path(path).filename().string();
    std::string name;
    for (char c : base) name += (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
    size_t dot = name.find('.');
    std::string stem = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (stem.empty() || stem.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) return "";
    if (dot != std::string::npos && ext.empty()) return "";
    for (char c : stem + ext)
        if (!valid_name_char(c)) return "";
    return name;
}

bool read_whole_file(const std::string& path, std::vector<uint8_t>* out) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// Writes the bytes to path through a temporary file renamed over it.
bool write_file_safely(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string tmp = path + ".tmp";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "korpack: cannot create %s: %s\n", tmp.c_str(), strerror(errno));
        return false;
    }
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = fflush(f) == 0 && ok;
    ok = fclose(f) == 0 && ok;
    if (!ok) {
        fprintf(stderr, "korpack: cannot write %s: %s\n", tmp.c_str(), strerror(errno));
        remove(tmp.c_str());
        return false;
    }
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        fprintf(stderr, "korpack: cannot rename %s to %s: %s\n", tmp.c_str(), path.c_str(), strerror(errno));
        remove(tmp.c_str());
        return false;
    }
    return true;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back((uint8_t)(v >> 8 * i));
}

}  // namespace

std::string absolute_path(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return ec ? path : p.string();
}

int open_archive_at(const std::string& pak_path) {
    fs::path p = absolute_path(pak_path);
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) {
        fprintf(stderr, "korpack: %s: no such file\n", pak_path.c_str());
        return 1;
    }
    fs::current_path(p.parent_path(), ec);
    if (ec) {
        fprintf(stderr, "korpack: cannot enter the directory of %s\n", pak_path.c_str());
        return 1;
    }
    std::string name = p.filename().string();
    if (archive_open(name.c_str()) != 0) {
        fprintf(stderr,
                "korpack: %s is not a valid archive (a short or damaged directory, more than %d members, "
                "or a member past the end of the file)\n",
                pak_path.c_str(), (int)ARCHIVE_MAX_MEMBERS);
        return 1;
    }
    return 0;
}

int pack_archive(const std::string& out_path, int count, char** member_paths) {
    if (count > ARCHIVE_MAX_MEMBERS) {
        fprintf(stderr, "korpack: %d members given; an archive holds at most %d\n", count, (int)ARCHIVE_MAX_MEMBERS);
        return 1;
    }
    std::vector<PackMember> members;
    uint64_t offset = 2 + (uint64_t)count * ARCHIVE_ENTRY_SIZE;
    for (int i = 0; i < count; i++) {
        PackMember m;
        m.name = member_name_of(member_paths[i]);
        if (m.name.empty()) {
            fprintf(stderr, "korpack: %s: the file name is not a DOS 8.3 name\n", member_paths[i]);
            return 1;
        }
        for (const PackMember& other : members)
            if (other.name == m.name) {
                fprintf(stderr, "korpack: %s: a second member named %s\n", member_paths[i], m.name.c_str());
                return 1;
            }
        if (!read_whole_file(member_paths[i], &m.data)) {
            fprintf(stderr, "korpack: cannot read %s: %s\n", member_paths[i], strerror(errno));
            return 1;
        }
        offset += m.data.size();
        if (offset > UINT32_MAX) {
            fprintf(stderr, "korpack: %s: the archive would exceed 4 GiB\n", member_paths[i]);
            return 1;
        }
        members.push_back(std::move(m));
    }
    std::vector<uint8_t> out;
    out.push_back((uint8_t)(count & 0xFF));
    out.push_back((uint8_t)(count >> 8));
    uint32_t at = 2 + (uint32_t)count * ARCHIVE_ENTRY_SIZE;
    for (const PackMember& m : members) {
        uint8_t name[ARCHIVE_NAME_SIZE] = {};
        memcpy(name, m.name.c_str(), m.name.size());
        out.insert(out.end(), name, name + ARCHIVE_NAME_SIZE);
        put32(out, at);
        put32(out, (uint32_t)m.data.size());
        at += (uint32_t)m.data.size();
    }
    for (const PackMember& m : members) out.insert(out.end(), m.data.begin(), m.data.end());
    return write_file_safely(out_path, out) ? 0 : 1;
}

int list_archive(const std::string& pak_path) {
    if (open_archive_at(pak_path) != 0) return 1;
    printf("%-12s %10s %10s\n", "member", "offset", "size");
    for (int e = 0; e < archive_member_count(); e++)
        printf("%-12s %10u %10u\n", archive_name((int16_t)e), archive_offset((int16_t)e), archive_size((int16_t)e));
    archive_close();
    return 0;
}

int extract_archive(const std::string& pak_path, const std::string& dir, int count, char** names) {
    std::string out_dir = absolute_path(dir);
    std::error_code ec;
    if (!fs::is_directory(out_dir, ec)) {
        fprintf(stderr, "korpack: %s: no such directory\n", dir.c_str());
        return 1;
    }
    if (open_archive_at(pak_path) != 0) return 1;
    std::vector<int16_t> entries;
    if (count == 0) {
        for (int e = 0; e < archive_member_count(); e++) entries.push_back((int16_t)e);
    }
    for (int i = 0; i < count; i++) {
        int16_t entry;
        if (archive_find(names[i], &entry) != 0) {
            fprintf(stderr, "korpack: %s has no member %s\n", pak_path.c_str(), names[i]);
            archive_close();
            return 1;
        }
        entries.push_back(entry);
    }
    int result = 0;
    for (size_t i = 0; i < entries.size(); i++) {
        int16_t e = entries[i];
        bool repeated = false;
        for (size_t j = 0; j < i; j++) repeated = repeated || entries[j] == e;
        if (repeated) continue;
        // Every byte of a name ends up in a path: take only what a member
        // name may hold.
        std::string stored = archive_name(e);
        std::string name = member_name_of(stored);
        if (name.empty() || stored.find_first_of("/\\") != std::string::npos) {
            fprintf(stderr, "korpack: member %d is named \"%s\", not an 8.3 name; skipped\n", e, stored.c_str());
            result = 1;
            continue;
        }
        std::vector<uint8_t> data(archive_size(e));
        if (!data.empty() && archive_read_block(data.data(), (uint32_t)data.size(), e) != 1) {
            fprintf(stderr, "korpack: cannot read member %s\n", name.c_str());
            result = 1;
            continue;
        }
        archive_close_entry(e);
        if (!write_file_safely((fs::path(out_dir) / name).string(), data)) result = 1;
    }
    archive_close();
    return result;
}

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "pack" && argc >= 3) return pack_archive(argv[2], argc - 3, argv + 3);
    if (command == "list" && argc == 3) return list_archive(argv[2]);
    if (command == "extract" && argc >= 4) return extract_archive(argv[2], argv[3], argc - 4, argv + 4);
    if (command == "sheet" && argc == 4) return draw_sheet(argv[2], argv[3]);
    fputs(usage, stderr);
    return 1;
}
