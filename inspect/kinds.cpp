#include "kinds.h"

#include "cfg/layout.h"
#include "qzf/layout.h"
#include "sem/layout.h"
#include "spc/layout.h"
#include "std/layout.h"
#include "tables/layout.h"
#include "sections.h"
#include "vorufi/vorufi.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorufi::cli {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view spc_extensions[] = {".spc"};
constexpr std::string_view qzf_extensions[] = {".qzf"};
constexpr std::string_view std_extensions[] = {".std"};

constexpr SectionList spc_sections[] = {spc::described_sections, spc::label_sections,
                                        spc::analysis_sections, spc::project_sections};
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

constexpr uint32_t end_of(frame::Place p) { return p.offset + p.width; }


// Both configuration kinds are named .cfg (the CSP creator's own name is
// "Vev100.cfg"). A CSP file holds evch in bytes 10..13, which a standard
// file from 0.5 on leaves zero; before 0.5 those bytes start the standard
// file's old name slot, and a CSP file is told by the name its creator
// writes at 3929, which upgrades carry.
constexpr std::string_view cfg_extensions[] = {".cfg"};
constexpr SectionList cfg_sections[] = {cfg::described_sections};
constexpr SectionList csp_sections[] = {cfg::csp_sections, cfg::described_sections};

constexpr ContentMarks csp_marks{cfg::evch, 0.5f, cfg::cfg_name.offset, cfg::csp_cfg_name};

// An upgrader of the library (binary_mode, path, header_value), run so
// that the file keeps its own header_value (frame::write_header).
template <fi_status(VORUFI_CALL *Update)(uint32_t, const char *, uint32_t)>
fi_status keeping_header_value(const char *path) {
    return Update(1, path, header_value_of(path));
}

// The creators' calls: after binary_mode and the path, a header_value of
// 0 and what else each takes.
constexpr Argument no_header_value[] = {integer_argument(0)};
// create_spc's two counts, each a zero that it reads.
constexpr Argument spc_creation[] = {integer_argument(0), zeros_argument(4), zeros_argument(4)};
constexpr Argument sem_creation[] = {integer_argument(std::bit_cast<uint32_t>(3.2f)),
                                     integer_argument(0)};
constexpr Argument extscan_creation[] = {real_argument(3.2f), integer_argument(0)};
constexpr Argument empty_oxide_table[] = {zeros_argument(OXIDE_TABLE_SIZE)};

constexpr Call create_spc_calls[] = {{"create_spc", spc_creation}};
constexpr Call create_cfg_calls[] = {{"create_def_cfg", no_header_value}};
constexpr Call create_csp_calls[] = {{"csp_create_def_cfg", no_header_value}};
constexpr Call create_qzf_calls[] = {{"create_def_qzf", no_header_value}};
constexpr Call create_std_calls[] = {{"create_def_std", no_header_value}};
constexpr Call create_sem_calls[] = {{"create_def_sem", sem_creation}};
// Its creator lays down the header alone; the table written after it
// (all zero) makes the file whole.
constexpr Call create_oxide_calls[] = {{"create_oxide", no_header_value},
                                       {"write_oxide_table", empty_oxide_table}};
constexpr Call create_pei_calls[] = {{"create_pei", no_header_value}};
constexpr Call create_extscan_calls[] = {{"create_def_extscan_prms", extscan_creation}};
#define VORUFI_KEEPING_HEADER_VALUE(update) Kind::Upgrade{#update, keeping_header_value<update>}

const Kind registry[] = {
    {"spc", "spectrum file", spc_extensions, spc_sections, 0, FORMAT_VERSION, true,
     // A spectrum is whole once its file name is stored; the blocks behind
     // it come and go with the writers.
     spc::file_name.offset + 1, false, {create_spc_calls},
     VORUFI_KEEPING_HEADER_VALUE(spc_update)},
    {"cfg", "configuration file", cfg_extensions, cfg_sections, cfg::version.offset,
     FORMAT_VERSION, true, cfg::default_file_size, false, {create_cfg_calls},
     VORUFI_KEEPING_HEADER_VALUE(cfg_update), MIN_FORMAT_VERSION, true, &csp_marks, false, true},
    // The CSP creator stops at 5209 bytes; an upgrade gives the standard length.
    {"csp", "CSP configuration file", cfg_extensions, csp_sections, cfg::version.offset,
     FORMAT_VERSION, true, cfg::csp_default_file_size, false, {create_csp_calls},
     VORUFI_KEEPING_HEADER_VALUE(csp_cfg_update), MIN_FORMAT_VERSION, true, &csp_marks, true, true},
    {"qzf", "quantification settings file", qzf_extensions, qzf_sections, 0,
     QZF_FORMAT_VERSION, false, qzf::default_file_size, true, {create_qzf_calls}},
    {"std", "standards file", std_extensions, std_sections, 0, FORMAT_VERSION,
     false, standards::default_file_size, true, {create_std_calls}},
    // The record as read_sem_params would make it.
    {"sem", "SEM parameter file", sem_extensions, sem_sections, sem::sem_version.offset,
     SEM_RECORD_VERSION, false, sem::record_size, true, {create_sem_calls}, {}, SEM_MIN_VERSION},
    // The tables' files are complete once their last block is there; what
    // lies beyond it is not theirs, so size and version tell them from
    // nothing else.
    {"eng", "energy table", eng_extensions, eng_sections, 0, FORMAT_VERSION, false,
     end_of(tables::entry_map), false, {}, {}, MIN_FORMAT_VERSION, false},
    {"oxide", "oxide table", oxide_extensions, oxide_sections, 0, FORMAT_VERSION, false,
     end_of(tables::oxide_table), false, {create_oxide_calls}, {}, MIN_FORMAT_VERSION, false},
    {"pei", "pei table", pei_extensions, pei_sections, 0, FORMAT_VERSION, false,
     tables::pei_file_size, false, {create_pei_calls}, {}, MIN_FORMAT_VERSION, false},
    // The record as read_extscan_params would make it.
    {"extscan", "extended-scan parameter file", extscan_extensions, extscan_sections,
     tables::extscan_version.offset, EXTSCAN_VERSION, false, tables::extscan_size, true,
     {create_extscan_calls}},
};

std::string lower(std::string s) {
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The first kind of the extension whose content test the file passes.
const Kind *kind_of_extension(const fs::path &path, const FileBytes &file) {
    std::string ext = lower(path.extension().string());
    for (const Kind &kind : registry)
        for (std::string_view e : kind.extensions)
            if (e == ext && kind.content_matches(file, file.version_at(kind.version_offset)))
                return &kind;
    return nullptr;
}

bool has_extension_of(const Kind &kind, const fs::path &path) {
    std::string ext = lower(path.extension().string());
    for (std::string_view e : kind.extensions)
        if (e == ext) return true;
    return false;
}

std::string known_extensions() {
    std::vector<std::string_view> seen;
    for (const Kind &kind : registry)
        for (std::string_view e : kind.extensions)
            if (std::find(seen.begin(), seen.end(), e) == seen.end()) seen.push_back(e);
    return fmt::format("{}", fmt::join(seen, ", "));
}

// What keeps the file from being a whole one of `kind`.
std::vector<std::string> damage(const Kind &kind, const Probe &p) {
    std::vector<std::string> found;
    if (p.size == 0) return {"empty file"};
    if (uint64_t needed = kind.size_needed(p.version); p.size < needed)
        found.push_back(fmt::format("shorter than its layout ({} of {} bytes)", p.size, needed));
    else if (kind.exact_size && p.size > kind.layout_size)
        found.push_back(
            fmt::format("longer than its layout ({} of {} bytes)", p.size, kind.layout_size));
    if (!p.version_stored)
        found.push_back("it ends before its version");
    else if (std::isnan(p.version))
        found.push_back("its version is not a number");
    else if (!(p.version >= kind.oldest_version))
        found.push_back(fmt::format("its version {} is below {}", float_text(p.version),
                                    float_text(kind.oldest_version)));
    else if (p.version > kind.written_version)
        found.push_back(fmt::format("its version {} is newer than this release writes ({})",
                                    float_text(p.version), float_text(kind.written_version)));
    return found;
}

Probe probe(const FileBytes &file, uint64_t size, const Kind &kind) {
    return {size, file.version_at(kind.version_offset), size >= kind.version_offset + 4ull};
}

template <class T> int64_t stored_integer(const FileBytes &file, uint32_t offset) {
    T v{};
    return file.read(offset, &v, sizeof v) ? v : 0;
}

// Counts the file stores outside what their fields hold (below zero, or
// more elements than the field has room for): the reader delivers another
// count than the file holds, so the file is damaged. A section is read
// only when its stored count is out of range.
std::vector<std::string> impossible_counts(const Identified &id, const std::string &path,
                                           const FileBytes &file) {
    std::vector<std::string> found;
    const float version = id.probe.version;
    for (const frame::Section *section : id.kind->sections()) {
        // Places of records read one by one are those of the first alone.
        if (section->records_counted_by) continue;
        const ReaderExport *reader = find_reader(section->reader);
        if (!reader || reader->params.size() != section->rows.size()) continue;
        for (const frame::Row &row : section->rows) {
            if (!row.place.count) continue;
            auto counter = std::find_if(section->rows.begin(), section->rows.end(), [&](auto &r) {
                return std::string_view(r.place.name) == row.place.count;
            });
            uint32_t at = counter->place.offset_for(version);
            if (!counter->gate.holds(version) ||
                at + uint64_t{counter->place.width} > id.probe.size)
                continue;
            int64_t stored = counter->place.width == 2   ? stored_integer<int16_t>(file, at)
                             : counter->place.width == 4 ? stored_integer<int32_t>(file, at)
                                                         : 0;
            Element element = reader->params[row.param];
            int64_t room = row.place.width / (row.place.block ? row.place.block
                                                              : element_size(element));
            if (stored >= 0 && stored <= room) continue;
            std::string delivered = "nothing (it refuses the file)";
            try {
                for (FieldValue &f : read_section(id, path, *section).fields)
                    if (f.row == &*counter) {
                        f.stored.clear();
                        delivered = f.text();
                    }
            } catch (const FileError &) {
            }
            found.push_back(fmt::format("{} stores {}, outside 0..{} (what {} holds): the reader "
                                        "delivers {}",
                                        counter->place.name, stored, room, row.place.name,
                                        delivered));
        }
    }
    return found;
}

} // namespace

std::span<const Kind> kinds() { return registry; }

std::string Probe::version_words() const {
    if (size == 0) return "empty file";
    if (!version_stored) return "no version (too short to hold one)";
    if (std::isnan(version)) return "version not a number";
    return {};
}

std::string system_reason(int code) { return std::strerror(code); }

std::string unreadable_reason(const fs::path &path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return system_reason(errno);
    ::close(fd);
    return "held by another program";
}

FileBytes::~FileBytes() {
    if (fd_ >= 0) ::close(fd_);
}

bool FileBytes::open() const {
    if (!tried_) {
        tried_ = true;
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) open_error_ = errno;
    }
    return fd_ >= 0;
}

bool FileBytes::read(uint64_t offset, void *into, size_t n) const {
    if (!open()) return false;
    auto *at = static_cast<uint8_t *>(into);
    while (n > 0) {
        ssize_t got = ::pread(fd_, at, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        offset += static_cast<uint64_t>(got);
        n -= static_cast<size_t>(got);
    }
    return true;
}

float FileBytes::version_at(uint32_t offset) const {
    if (!open())
        throw FileError(fmt::format("{}: cannot be opened for reading: {}", path_.string(),
                                    system_reason(open_error_)));
    float version = std::numeric_limits<float>::quiet_NaN();
    uint8_t bytes[4];
    if (read(offset, bytes, 4)) std::memcpy(&version, bytes, 4);
    return version;
}

uint32_t header_value_of(const fs::path &path) {
    uint32_t header_value = 0;
    if (!FileBytes(path).read(header_value_offset, &header_value, sizeof header_value))
        header_value = 0;
    return header_value;
}

std::string Kind::no_creator_note() const {
    return fmt::format("the library makes no new {}", title);
}

std::string Kind::no_upgrade_note() const { return fmt::format("a {} has no upgrade", title); }

fi_status Kind::Create::operator()(const char *path) const {
    for (const Call &call : calls)
        if (fi_status made = run_call(call, path); made != FI_OK) return made;
    return FI_OK;
}

uint64_t Kind::size_needed(float version) const {
    bool older = version >= oldest_version && version < written_version;
    if (!older_files_end_at_their_fields || !older) return layout_size;
    uint64_t end = 0;
    for (const frame::Section *section : sections())
        for (const frame::Row &row : section->rows)
            if (row.gate.holds(version))
                end = std::max<uint64_t>(end, row.place.offset_for(version) + row.place.width);
    return std::min(end, layout_size);
}

bool ContentMarks::borne_by(const FileBytes &file, float version) const {
    std::vector<uint8_t> bytes(std::max<size_t>(nonzero.width, name.size()));
    if (version >= nonzero_since && file.read(nonzero.offset, bytes.data(), nonzero.width) &&
        std::any_of(bytes.begin(), bytes.begin() + nonzero.width, [](uint8_t b) { return b != 0; }))
        return true;
    return file.read(name_offset, bytes.data(), name.size()) &&
           std::equal(name.begin(), name.end(), bytes.begin());
}

bool Kind::content_matches(const FileBytes &file, float version) const {
    return !marks || marks->borne_by(file, version) == marked;
}

std::vector<const frame::Section *> Kind::sections() const {
    std::vector<const frame::Section *> all;
    for (SectionList list : section_lists)
        for (const frame::Section &section : list()) all.push_back(&section);
    return all;
}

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

std::string float_text(float f) {
    if (std::isnan(f)) return "nan";
    return fmt::format("{}", f);
}

Identified identify(const fs::path &path, const Kind *forced, bool values) {
    // One stat and, once a kind is in question, one open read from throughout.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        throw FileError(fmt::format("{}: {}", path.string(), system_reason(errno)));
    if (S_ISDIR(st.st_mode)) throw FileError(fmt::format("{}: is a directory", path.string()));
    if (!S_ISREG(st.st_mode))
        throw FileError(fmt::format("{}: not a regular file", path.string()));
    FileBytes file(path);
    const Kind *kind = forced ? forced : kind_of_extension(path, file);
    if (!kind)
        throw FileError(fmt::format(
            "{}: cannot tell its kind from the name (known extensions: {}); give --kind",
            path.string(), known_extensions()));
    const auto size = static_cast<uint64_t>(st.st_size);
    Identified id{kind, probe(file, size, *kind), {}};
    id.damage = damage(*kind, id.probe);
    if (id.damage.empty()) {
        if (values) id.damage = impossible_counts(id, path.string(), file);
        id.impossible_values = id.damage.size();
        return id;
    }
    // Whole as another kind, whose content test it passes too: the name (or
    // --kind) is wrong, not the file; unless the kinds share the extension,
    // when the file is the other's (kinds with content tests that exclude
    // each other never get here: kind_of_extension() chose by them).
    for (const Kind &other : registry) {
        if (&other == kind || !other.told_by_content) continue;
        Probe as_other = probe(file, size, other);
        if (!damage(other, as_other).empty() || !other.content_matches(file, as_other.version))
            continue;
        if (!forced && has_extension_of(other, path))
            return Identified{&other, as_other, {}};
        throw FileError(fmt::format("{}: holds a {} (version {}, {} bytes), not a {}",
                                    path.string(), other.title, float_text(as_other.version),
                                    as_other.size, kind->title));
    }
    std::vector<std::string> counts;
    if (values) counts = impossible_counts(id, path.string(), file);
    id.damage.insert(id.damage.end(), counts.begin(), counts.end());
    id.impossible_values = counts.size();
    return id;
}

} // namespace vorufi::cli
