/*
 * Tells which kind of file a path holds and whether it is whole. One static table describes each
 * kind by its extensions, sections, version place, size and creator, and the lookups walk it in
 * order. identify() picks a kind from the caller's choice or the extension, reads the size and the
 * version float at that kind's offset, and has damage() list what is wrong. Only when something is
 * wrong are the other kinds tried, so that a misnamed file is refused instead of being called
 * damaged.
 */
#include "kinds.h"

#include "qzf/layout.h"
#include "sem/layout.h"
#include "spc/layout.h"
#include "std/layout.h"
#include "tables/layout.h"
#include "vorufi/vorufi.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

namespace vorufi::cli {
namespace fs = std::filesystem;

namespace {

// Entries carry the dot and are lower case: kind_of_extension() compares them with
// path::extension(), which keeps the dot, after lowering it. An entry such as ".SPC" would match
// nothing.
constexpr std::string_view spc_extensions[] = {".spc"};
constexpr std::string_view qzf_extensions[] = {".qzf"};
constexpr std::string_view std_extensions[] = {".std"};

// The functions are stored uncalled; Kind::sections() calls them when the sections are wanted.
constexpr SectionList spc_sections[] = {spc::described_sections};
constexpr SectionList qzf_sections[] = {qzf::described_sections};
constexpr SectionList std_sections[] = {standards::described_sections};

// No name is given to these files anywhere else: one of the command's own each.
constexpr std::string_view sem_extensions[] = {".sem"};
constexpr std::string_view eng_extensions[] = {".eng"};
constexpr std::string_view oxide_extensions[] = {".oxd"};
constexpr std::string_view pei_extensions[] = {".pei"};
constexpr std::string_view extscan_extensions[] = {".xsp"};

constexpr SectionList sem_sections[] = {sem::described_sections};
constexpr SectionList eng_sections[] = {tables::energy_sections};
constexpr SectionList oxide_sections[] = {tables::oxide_sections};
constexpr SectionList pei_sections[] = {tables::pei_sections};
constexpr SectionList extscan_sections[] = {tables::extscan_sections};

// The offset one past a place's last byte, which is the least size of a file holding it whole:
// offset 100 and width 20 give 120.
constexpr uint32_t end_of(frame::Place p) { return p.offset + p.width; }

// Lookups take the first entry that fits, so order counts, and lists of names and extensions come
// out in it too. Values are positional and must follow the order of Kind's fields. A null creator,
// as for eng, keeps the kind out of the choices of "new".
const Kind registry[] = {
    {"spc", "spectrum file", spc_extensions, spc_sections, 0, FORMAT_VERSION, true,
     // A spectrum is whole once its file name is stored; the blocks behind
     // it come and go with the writers.
     spc::file_name.offset + 1, false,
     [](const char *path) {
         const uint32_t zero = 0;
         return create_spc(1, path, 0, &zero, &zero);
     }},
    {"qzf", "quantification settings file", qzf_extensions, qzf_sections, 0,
     QZF_FORMAT_VERSION, false, qzf::default_file_size, true,
     [](const char *path) { return create_def_qzf(1, path, 0); }},
    {"std", "standards file", std_extensions, std_sections, 0, FORMAT_VERSION,
     false, standards::default_file_size, true,
     [](const char *path) { return create_def_std(1, path, 0); }},
    // The record as read_sem_params would make it.
    {"sem", "SEM parameter file", sem_extensions, sem_sections, sem::sem_version.offset,
     SEM_RECORD_VERSION, false, sem::record_size, true,
     [](const char *path) { return create_def_sem(1, path, std::bit_cast<uint32_t>(3.2f), 0); },
     nullptr, SEM_MIN_VERSION},
    // The tables' files are complete once their last block is there; what
    // lies beyond it is not theirs, so size and version tell them from
    // nothing else.
    {"eng", "energy table", eng_extensions, eng_sections, 0, FORMAT_VERSION, false,
     end_of(tables::entry_map), false, nullptr, nullptr, MIN_FORMAT_VERSION, false},
    // Its creator lays down the header alone; the table written after it
    // (all zero) makes the file whole.
    {"oxide", "oxide table", oxide_extensions, oxide_sections, 0, FORMAT_VERSION, false,
     end_of(tables::oxide_table), false,
     [](const char *path) {
         const uint8_t table[OXIDE_TABLE_SIZE] = {};
         // The table goes in only after the header was made; a failed creation returns its own
         // status and no table write is tried.
         fi_status made = create_oxide(1, path, 0);
         return made == FI_OK ? write_oxide_table(1, path, table) : made;
     },
     nullptr, MIN_FORMAT_VERSION, false},
    {"pei", "pei table", pei_extensions, pei_sections, 0, FORMAT_VERSION, false,
     tables::pei_file_size, false, [](const char *path) { return create_pei(1, path, 0); },
     nullptr, MIN_FORMAT_VERSION, false},
    // The record as read_extscan_params would make it.
    {"extscan", "extended-scan parameter file", extscan_extensions, extscan_sections,
     tables::extscan_version.offset, EXTSCAN_VERSION, false, tables::extscan_size, true,
     [](const char *path) { return create_def_extscan_prms(1, path, 3.2f, 0); }},
};

// The cast to unsigned char is needed: std::tolower is undefined for negative values, which bytes
// above 0x7F can be where char is signed.
std::string lower(std::string s) {
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Null when no kind claims the extension. Only the last one counts, so "a.SPC" is found as ".spc"
// while "a.spc.bak" is looked up as ".bak"; a file called just ".spc" has no extension at all.
const Kind *kind_of_extension(const fs::path &path) {
    std::string ext = lower(path.extension().string());
    for (const Kind &kind : registry)
        for (std::string_view e : kind.extensions)
            if (e == ext) return &kind;
    return nullptr;
}

std::string known_extensions() {
    std::string list;
    for (const Kind &kind : registry)
        for (std::string_view e : kind.extensions)
            list += (list.empty() ? "" : ", ") + std::string(e);
    return list;
}

// Fills in the size alone; the version has to wait until identify() knows at which offset the kind
// keeps it.
Probe probe(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileError(fmt::format("{}: cannot be opened for reading", path.string()));
    Probe p;
    in.seekg(0, std::ios::end);
    p.size = static_cast<uint64_t>(in.tellg());
    return p;
}

// NaN stands for a version that could not be read, as when the file ends before offset + 4;
// damage() turns it into a finding, so nothing is thrown here. The four bytes are taken in the
// host's byte order.
float version_at(const fs::path &path, uint32_t offset) {
    std::ifstream in(path, std::ios::binary);
    uint8_t bytes[4];
    in.seekg(offset);
    if (!in.read(reinterpret_cast<char *>(bytes), 4))
        return std::numeric_limits<float>::quiet_NaN();
    float v;
    std::memcpy(&v, bytes, 4);
    return v;
}

// What keeps the file from being a whole one of `kind`.
std::vector<std::string> damage(const Kind &kind, const Probe &p) {
    // Size and version are judged apart, so a file can have two findings; an empty list means
    // whole. With a layout of 100 bytes, 99 is too short for any kind, while 101 is a finding only
    // under exact_size.
    std::vector<std::string> found;
    if (p.size < kind.layout_size)
        found.push_back(
            fmt::format("shorter than its layout ({} of {} bytes)", p.size, kind.layout_size));
    else if (kind.exact_size && p.size > kind.layout_size)
        found.push_back(
            fmt::format("longer than its layout ({} of {} bytes)", p.size, kind.layout_size));
    // NaN is asked first, since comparing it would give the misleading "below" message. Both
    // version bounds are inclusive.
    if (std::isnan(p.version))
        found.push_back("its version is not a number");
    else if (!(p.version >= kind.oldest_version))
        found.push_back(fmt::format("its version {} is below {}", float_text(p.version),
                                    float_text(kind.oldest_version)));
    else if (p.version > kind.written_version)
        found.push_back(fmt::format("its version {} is newer than this release writes ({})",
                                    float_text(p.version), float_text(kind.written_version)));
    return found;
}

} // namespace

// The registry is static, so pointers to its entries stay valid throughout the run and can be
// compared to tell kinds apart.
std::span<const Kind> kinds() { return registry; }

// Joins the lists in their order. The result points at the sections and does not copy them, so
// what each list hands out must outlive it.
std::vector<const frame::Section *> Kind::sections() const {
    std::vector<const frame::Section *> all;
    for (SectionList list : section_lists)
        for (const frame::Section &section : list()) all.push_back(&section);
    return all;
}

// The match is exact, case included; an unknown name gives null, so callers must check the name
// first or test the result.
const Kind *kind_named(std::string_view name) {
    for (const Kind &kind : registry)
        if (kind.name == name) return &kind;
    return nullptr;
}

std::string kind_names() {
    std::string list;
    for (const Kind &kind : registry) list += (list.empty() ? "" : ", ") + std::string(kind.name);
    return list;
}

// fmt writes the shortest text that reads back as the same float, so 3.2f gives "3.2". NaN is
// handled apart because fmt would put a minus before one whose sign bit is set.
std::string float_text(float f) {
    if (std::isnan(f)) return "nan";
    return fmt::format("{}", f);
}

Identified identify(const fs::path &path, const Kind *forced) {
    // With an error code fs::status does not throw on a failed lookup, so the trouble is told as a
    // FileError. It follows symbolic links, so a link to a regular file passes.
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (!fs::exists(status)) throw FileError(fmt::format("{}: no such file", path.string()));
    if (fs::is_directory(status)) throw FileError(fmt::format("{}: is a directory", path.string()));
    if (!fs::is_regular_file(status))
        throw FileError(fmt::format("{}: not a regular file", path.string()));
    // A forced kind wins over the extension, which is then not looked at.
    const Kind *kind = forced ? forced : kind_of_extension(path);
    if (!kind)
        throw FileError(fmt::format(
            "{}: cannot tell its kind from the name (known extensions: {}); give --kind",
            path.string(), known_extensions()));
    Identified id{kind, probe(path), {}};
    id.probe.version = version_at(path, kind->version_offset);
    id.damage = damage(*kind, id.probe);
    if (id.damage.empty()) return id;
    // Whole as another kind: the name (or --kind) is wrong, not the file.
    for (const Kind &other : registry) {
        // Kinds whose size and version prove too little are passed over, or they would claim files
        // that are merely damaged.
        if (&other == kind || !other.told_by_content) continue;
        // The size is the same for each candidate, but the version is read again at that
        // candidate's own offset. A damaged "x.std" that fits the sem entry in size and version,
        // and no earlier one, is reported as holding a SEM parameter file.
        Probe as_other{id.probe.size, version_at(path, other.version_offset)};
        if (damage(other, as_other).empty())
            throw FileError(fmt::format("{}: holds a {} (version {}, {} bytes), not a {}",
                                        path.string(), other.title, float_text(as_other.version),
                                        as_other.size, kind->title));
    }
    // Damaged as its own kind and whole as no other: returned with its findings, not thrown, so
    // that the caller decides what damage means.
    return id;
}

} // namespace vorufi::cli
