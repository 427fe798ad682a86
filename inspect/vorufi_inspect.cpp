// The C interface of the inspector: the command's documents as JSON text.
// Nothing thrown inside leaves through it.
#include "vorufi_inspect.h"

#include "answers.h"
#include "batch.h"
#include "report.h"
#include "upgrades.h"
#include "vorufi/vorufi.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <new>
#include <set>
#include <thread>
#include <type_traits>

namespace {

using namespace vorufi::cli;

// A null name means the caller leaves the kind open, and null is handed on as such. An unknown
// name throws UsageError with the known kinds listed. Callers that dereference the result must
// refuse a null name first, as vorufi_inspect_read_columns and vorufi_inspect_creating do.
const Kind *kind_given(const char *name) {
    if (!name) return nullptr;
    const Kind *kind = kind_named(name);
    if (!kind) throw UsageError(fmt::format("unknown kind '{}' (known: {})", name, kind_names()));
    return kind;
}

// A field whose every file delivers the same number of numbers (or bytes)
// goes by columns as the bytes of one array (little-endian, as the files
// keep them): a Python or JavaScript reader takes it in one step, where
// JSON would give it a number at a time.
bool packed(const vorufi::frame::Place &place, Element) {
    // Texts stay JSON, and so does a field with a count of its own, since its length can differ
    // from file to file and would give the column no fixed stride.
    return place.shown != vorufi::frame::Shown::text && !place.count;
}

// The flag test comes before the element, because file_fields has already turned a flag's bytes
// into 0 or 1. Elements without a case of their own go as plain bytes, "uint8".
const char *packed_type(const vorufi::frame::Place &place, Element element) {
    if (place.shown == vorufi::frame::Shown::flag) return "bool";
    switch (element) {
    case Element::i16: return "int16";
    case Element::i32: return "int32";
    case Element::f32: return "float32";
    default: return "uint8";
    }
}

// Compact, on one line, with non-ASCII text left as it is. The replace handler puts U+FFFD for
// bytes that are not valid UTF-8; the library's default would throw on them, and texts from files
// can hold such bytes.
std::string dumped(const Json &j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// One file's fields, in its sections' order, each as the bytes of a packed
// field or the JSON text of its value; or the file's error document.
struct FileFields {
    struct Field {
        // Both pointers borrow from the kind's tables, so copying or moving a Field leaves them
        // valid. columns_text compares the section by address.
        const vorufi::frame::Section *section;
        const vorufi::frame::Place *place;
        Element element;
        std::vector<uint8_t> bytes; // packed
        std::string json;           // else
        // Counted here so that columns_text can tell whether a column has one shape without
        // parsing the JSON again.
        size_t texts = 0;           // of a text field: how many it shows
    };
    std::vector<Field> fields;
    // JSON text, put into the "errors" array as it stands: a file read without trouble shows there
    // as null.
    std::string error = "null";
};

// The bulk field: its bytes go to the caller's row, not to the document.
struct Bulk {
    std::string name; // section.field; empty for none
    // The caller's memory, one row of row_bytes for each path in the order given; null when no
    // bulk field is asked for.
    uint8_t *rows = nullptr;
    size_t row_bytes = 0;
    // Filled in by columns_text once the name is found; file_fields recognises the field by this
    // address, not by its name.
    const vorufi::frame::Row *row = nullptr; // the field's, among the sections read
};

// Runs on several threads at once: it reads the shared kind, sections and bulk, and writes just
// its own result and its own bulk row. A FileError becomes part of the result instead of leaving
// the function, so one bad file does not stop the others.
FileFields file_fields(const std::string &path, const Kind &kind,
                       const std::vector<const vorufi::frame::Section *> &sections,
                       const Bulk &bulk, uint8_t *bulk_row, Encoding encoding) {
    FileFields out;
    // Zeroed before the read, so that a field shorter than the row leaves zeros behind it and not
    // what the caller's memory held.
    if (bulk_row) std::memset(bulk_row, 0, bulk.row_bytes);
    try {
        // The counts that tell a whole file come from the same reading.
        vorufi::frame::Snapshot snapshot(path.c_str());
        Identified id = whole_file(path, &kind);
        for (SectionValues &s : read_all(id, path, sections, encoding))
            for (FieldValue &f : s.fields) {
                // The bulk field is taken out here, before a Field is made for it, so it gets no
                // column in the document.
                if (bulk_row && f.row == bulk.row) {
                    // The smaller size bounds the copy: with rows of 8 bytes, a field of 6 fills
                    // six and leaves two zeros, and a field of 12 is cut at eight.
                    std::memcpy(bulk_row, f.bytes.data(), std::min(f.bytes.size(), bulk.row_bytes));
                    continue;
                }
                FileFields::Field field{s.section, f.field, f.element, {}, {}};
                // This must be the same test that columns_text makes when it writes the column, or
                // it would look for bytes where there is JSON.
                if (packed(*f.field, f.element)) {
                    field.bytes = std::move(f.bytes);
                    // Brought to the full width whatever was delivered, since columns_text lays
                    // file i at i * width and a longer run would spill into the next file's place.
                    field.bytes.resize(f.field->width, 0);
                    // A stored flag may be any non-zero byte; a reader that takes the array as
                    // "bool" needs exactly 0 or 1.
                    if (f.field->shown == vorufi::frame::Shown::flag)
                        for (uint8_t &b : field.bytes) b = b ? 1 : 0;
                } else {
                    // Turned into text here, on the worker's thread, so that the joining at the
                    // end is mere copying.
                    field.json = dumped(f.value());
                    // A field in blocks holds one text per block, a last partial block counting
                    // too: 40 bytes in blocks of 16 give (40 + 15) / 16 = 3. A field without
                    // blocks is one text. Empty bytes in a blocked field give 0, which same_texts
                    // refuses.
                    if (f.field->shown == vorufi::frame::Shown::text)
                        field.texts = f.field->block
                                          ? (f.bytes.size() + f.field->block - 1) / f.field->block
                                          : 1;
                }
                out.fields.push_back(std::move(field));
            }
    } catch (const FileError &e) {
        // Fields read before the failure are dropped, so a file shows either its values or its
        // error, not a part of both.
        out = {};
        out.error = dumped(error_json(path.c_str(), "file", e.what(), e.system_errno));
        // Zeroed again, because the bulk field may have been copied before a later section failed.
        if (bulk_row) std::memset(bulk_row, 0, bulk.row_bytes);
    }
    return out;
}

// Many files read as describe reads each, on up to `threads` threads, and
// set out by columns: what a loader of an archive wants, without a
// document of type, offset and notes for every field of every file. The
// text is put together here, each file's part made on its thread.
std::string columns_text(const std::vector<std::string> &paths, const Kind &kind,
                         const std::vector<std::string> &names, Bulk bulk, Encoding encoding,
                         unsigned threads) {
    // Selected once, before any thread starts, so a wrong section name is refused before a file is
    // opened. The workers share this list read-only.
    auto sections = select_sections(kind, names);
    // The bulk field is looked for among the selected sections, not the whole kind: asking for a
    // field of a section left out is a usage error too.
    if (!bulk.name.empty()) {
        for (const vorufi::frame::Section *s : sections)
            for (const vorufi::frame::Row &row : s->rows)
                if (bulk.name == fmt::format("{}.{}", s->name, row.place.name)) bulk.row = &row;
        if (!bulk.row)
            throw UsageError(fmt::format("no field '{}' among the sections read (give "
                                         "section.field)", bulk.name));
    }
    // Sized in advance and not resized afterwards: each worker writes its own element without a
    // lock, and the columns below keep pointers into it.
    std::vector<FileFields> files(paths.size());
    // Hands out the file indexes. fetch_add gives each index to one worker, and a thread that drew
    // a small file simply comes back sooner for another.
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < paths.size();)
            files[i] = file_fields(paths[i], kind, sections, bulk,
                                   bulk.rows ? bulk.rows + i * bulk.row_bytes : nullptr,
                                   encoding);
    };
    // hardware_concurrency may return 0 when the number is not known.
    unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    // Zero threads asks for the default, the processors up to 8. More threads than files would
    // have nothing to do, and 256 is the ceiling for a caller's own number. With threads 0, 16
    // processors and 3 paths this gives 3.
    size_t count = std::min<size_t>({threads ? threads : std::min(hardware, 8u), paths.size(),
                                     256});
    std::vector<std::thread> workers;
    // Counts from 1 because the calling thread takes a share itself in work() below: a count of 3
    // starts two threads. With no paths the count is 0, none is started and work() returns at
    // once.
    for (size_t w = 1; w < count; ++w) workers.emplace_back(work);
    work();
    // The results may be read only after this: the joins make the workers' writes visible here.
    for (std::thread &t : workers) t.join();

    // The columns in the first whole file's order (every whole file of a
    // kind delivers every field: its value or a substitute). A file in
    // error has null in each, or zeros in a packed one.
    struct Column {
        // The field that stands for the column: its section, place, element and number of texts
        // decide how the column is written.
        const FileFields::Field *first;
        // Indexed like the paths; null where the file failed.
        std::vector<const FileFields::Field *> of_file;
    };
    std::vector<Column> columns;
    // Whether every file shows as many texts in the field (none is empty).
    auto same_texts = [&](const Column &c) {
        // Files in error are passed over, as they are later filled with as many empty texts as the
        // column needs. One file with another number of texts, or with none, sends the column to
        // the plain JSON form.
        for (const FileFields::Field *f : c.of_file)
            if (f && (f->texts != c.first->texts || f->texts == 0)) return false;
        return c.first->texts > 0;
    };
    // Finds a column by section and field name together, since two sections may use the same field
    // name. It holds indexes rather than pointers, because columns can move when it grows.
    std::map<std::pair<std::string_view, std::string_view>, size_t> column_of;
    for (size_t i = 0; i < files.size(); ++i)
        for (const FileFields::Field &f : files[i].fields) {
            // columns.size() is the index the new column will have if the key is new, so the
            // push_back must follow directly. For a known key the index already stored comes back.
            auto [at, added] = column_of.try_emplace({f.section->name, f.place->name},
                                                     columns.size());
            // Starts with null for every file, which is what a file in error keeps.
            if (added) columns.push_back({&f, std::vector<const FileFields::Field *>(files.size())});
            columns[at->second].of_file[i] = &f;
        }

    // The document is joined as text, not built as a Json value: the parts are JSON text already,
    // and parsing them again would undo the work done on the threads.
    std::string text = "{\"kind\":" + dumped(kind.name) + ",\"files\":" +
                       std::to_string(paths.size()) + ",\"errors\":[";
    for (size_t i = 0; i < files.size(); ++i) {
        if (i) text += ',';
        text += files[i].error;
    }
    text += "],\"sections\":{";
    // Sections come out in the order selected. If no file could be read there are no columns, and
    // each section is written as an empty object.
    for (size_t s = 0; s < sections.size(); ++s) {
        if (s) text += ',';
        text += dumped(sections[s]->name);
        text += ":{";
        // Commas depend on what was written in this section, as the index of a column says nothing
        // about its place among those skipped below.
        bool any = false;
        for (const Column &c : columns) {
            if (c.first->section != sections[s]) continue;
            if (any) text += ',';
            text += dumped(c.first->place->name);
            text += ':';
            any = true;
            const vorufi::frame::Place &place = *c.first->place;
            // Texts that fail same_texts drop through to the next branch, which gives one JSON
            // value per file.
            if (place.shown == vorufi::frame::Shown::text && same_texts(c)) {
                // Texts go as one array too: every file's in turn, a file
                // in error empty ones.
                size_t k = c.first->texts;
                // The values are one flat list, and the shape tells how to fold it: 3 files of 8
                // texts in blocks give [3,8] and 24 values, while one text per file gives just
                // [3].
                text += fmt::format("{{\"type\":\"text\",\"shape\":[{}{}],\"values\":[",
                                    files.size(), place.block ? fmt::format(",{}", k) : "");
                for (size_t i = 0; i < files.size(); ++i) {
                    if (i) text += ',';
                    if (!c.of_file[i]) {
                        // A failed file still contributes k texts; fewer would shift the texts of
                        // the files after it out of step with the shape.
                        for (size_t t = 0; t < k; ++t) text += t ? ",\"\"" : "\"\"";
                    } else if (place.block) {
                        // The file's own brackets are cut off so that its texts join the flat
                        // list: for ["a","b"], 9 characters, the 7 from position 1 are taken. A
                        // comma between files has been written already.
                        const std::string &j = c.of_file[i]->json; // ["a","b"]
                        text.append(j, 1, j.size() - 2);
                    } else {
                        text += c.of_file[i]->json;
                    }
                }
                text += "]}";
                continue;
            }
            // The plain form: one value per file, whatever its length, with null for a file in
            // error.
            if (!c.first->json.empty() || !packed(place, c.first->element)) {
                text += "[";
                for (size_t i = 0; i < files.size(); ++i) {
                    if (i) text += ',';
                    text += c.of_file[i] ? c.of_file[i]->json : "null";
                }
                text += "]";
                continue;
            }
            // Starts as zeros, which is what the rows of files in error stay.
            std::vector<uint8_t> bytes(files.size() * place.width, 0);
            // Row i begins at i * width. The copy fits because file_fields resized each packed
            // field to that width.
            for (size_t i = 0; i < files.size(); ++i)
                if (c.of_file[i])
                    std::copy(c.of_file[i]->bytes.begin(), c.of_file[i]->bytes.end(),
                              bytes.begin() + static_cast<std::ptrdiff_t>(i * place.width));
            // A field of one element is shown as that element; raw bytes in
            // blocks (records) by block.
            std::string shape = std::to_string(files.size());
            // Raw bytes in blocks get three dimensions: 3 files with a width of 64 in blocks of 16
            // give [3,4,16]. For other fields the number of elements is added, unless a single
            // typed element stands alone: an i32 of width 4 gives [3], four i16 give [3,4], and
            // one raw byte gives [3,1].
            if (c.first->element == Element::raw && place.block)
                shape += fmt::format(",{},{}", place.width / place.block, place.block);
            else if (size_t n = place.width / element_size(c.first->element);
                     n != 1 || place.block || c.first->element == Element::raw)
                shape += fmt::format(",{}", n);
            // Hex doubles the bytes but needs no escaping inside a JSON string.
            text += fmt::format("{{\"type\":\"{}\",\"shape\":[{}],\"hex\":\"{}\"}}",
                                packed_type(place, c.first->element), shape,
                                hex(bytes.data(), bytes.size()));
        }
        text += "}";
    }
    return text + "}}";
}

Json kind_json(const Kind &kind) {
    Json creator = nullptr;
    // Stays null for a kind that has no creator, which a reader can tell from a creator with an
    // empty list of calls.
    if (kind.create) {
        creator = Json::array();
        for (const Call &call : kind.create.calls) creator.push_back(call_json(call));
    }
    Json extensions = Json::array();
    for (std::string_view e : kind.extensions) extensions.push_back(e);
    Json sections = Json::array();
    for (const vorufi::frame::Section *s : kind.sections()) {
        Json fields = Json::array();
        for (const vorufi::frame::Row &row : s->rows) fields.push_back(row.place.name);
        Json arguments = Json::array();
        for (uint32_t a : s->arguments) arguments.push_back(a);
        sections.push_back({{"name", s->name},
                            {"reader", s->reader},
                            {"arguments", arguments},
                            {"fields", fields}});
    }
    return {{"name", kind.name},
            {"title", kind.title},
            {"extensions", extensions},
            {"version_offset", kind.version_offset},
            {"written_version", float_json(kind.written_version)},
            {"oldest_version", float_json(kind.oldest_version)},
            {"has_upgrades", kind.has_upgrades},
            {"layout_size", kind.layout_size},
            {"exact_size", kind.exact_size},
            {"creator", creator},
            {"upgrader", kind.upgrade ? Json(kind.upgrade.export_name) : Json(nullptr)},
            {"sections", sections}};
}

Json kinds_json() {
    Json exports = Json::object();
// The list is included with this macro defined, so each of its entries becomes an assignment into
// exports: the name and result are made strings, and the remaining arguments form the params
// array. The runs argument is not used here.
#define VORUFI_LISTED(name, runs, result, ...)                                                  \
    exports[#name] = {{"params", Json::array({__VA_ARGS__})}, {"result", #result}};
#include "export_list.inc"
#undef VORUFI_LISTED
    // The document states the width of a status but not its sign; this stops the build if the type
    // ever became unsigned, which readers of status_bytes could not notice.
    static_assert(std::is_signed_v<fi_status>);
    Json kinds = Json::array();
    for (const Kind &kind : vorufi::cli::kinds()) kinds.push_back(kind_json(kind));
    return {{"kinds", kinds},
            {"exports", exports},
            {"statuses",
             {{"FI_OK", FI_OK},
              {"FI_OPEN_FAILED", FI_OPEN_FAILED},
              {"FI_BAD_VERSION", FI_BAD_VERSION},
              {"FI_SIZE_FAILED", FI_SIZE_FAILED}}},
            {"status_bytes", sizeof(fi_status)},
            {"default_encoding", default_encoding_name},
            {"export_formats", export_formats},
            {"default_ev_per_channel", default_ev_per_channel},
            {"assumed_calibration", assumed_calibration_words()},
            {"constants",
             {{"MAX_CHANNELS", MAX_CHANNELS},
              {"CHANNEL_DATA_OFFSET", CHANNEL_DATA_OFFSET},
              {"SPC_LABEL_SIZE", SPC_LABEL_SIZE},
              {"MIN_FORMAT_VERSION", float_json(MIN_FORMAT_VERSION)}}}};
}

Json paths_json(const std::vector<std::filesystem::path> &paths) {
    Json out = Json::array();
    for (const std::filesystem::path &p : paths) out.push_back(p.string());
    return out;
}

Json noted_json(const std::vector<Noted> &noted) {
    Json out = Json::array();
    for (const Noted &n : noted) out.push_back({{"path", n.path.string()}, {"message", n.note}});
    return out;
}

// Returns the name as given when it is in export_formats and throws UsageError otherwise. The
// pointer must not be null, which both callers check first.
std::string export_format(const char *format) {
    std::string name = format;
    if (std::find(export_formats.begin(), export_formats.end(), name) == export_formats.end())
        throw UsageError(fmt::format("unknown export format '{}' (known: {})", name,
                                     fmt::join(export_formats, ", ")));
    return name;
}

// The threads an upgrade of many files spreads over: enough to keep the
// disk busy between syncs, few enough beside a caller's own workers.
constexpr unsigned kUpgradeThreads = 4;

// Judges, runs and reports in the order given, one entry per distinct file. The list must end with
// a null pointer. A refused path stays in the answer as a failure and does not hold back the
// others.
Json upgrade_batch_json(const char *const *paths, bool dry_run) {
    std::vector<UpgradeJob> jobs, refused;
    // Keeps one file from being upgraded by two threads at once when it is named twice.
    std::set<std::filesystem::path> seen;
    for (const char *const *p = paths; *p; ++p) {
        std::filesystem::path path(*p);
        std::error_code ec;
        // Made absolute and normalised, so that "a" and "./a" give the same key. Where that fails,
        // the path as written serves as the key.
        std::filesystem::path key = std::filesystem::weakly_canonical(std::filesystem::absolute(path), ec);
        // A repeated name is dropped without an entry, so the answer may hold fewer files than the
        // list: readers must match by path, not by position.
        if (!seen.insert(ec ? path : key).second) continue;
        jobs.emplace_back(path);
        // Asked before any work starts. With recursive false, a directory is refused rather than
        // searched.
        if (std::string reason = named_path_refusal(path, false); !reason.empty()) {
            jobs.back().outcome = Outcome::failed;
            jobs.back().note = std::move(reason);
        }
    }
    // For each job handed to the upgrade, its index in jobs. If the second of three is refused
    // this holds {0, 2}, and to_take[1] later returns to jobs[2].
    std::vector<size_t> taken;
    std::vector<UpgradeJob> to_take;
    for (size_t i = 0; i < jobs.size(); ++i)
        if (jobs[i].outcome == Outcome::not_run) {
            taken.push_back(i);
            // Moved, not copied: jobs[i] is a hollow entry until the loop after the upgrade puts
            // the job back.
            to_take.push_back(std::move(jobs[i]));
        }
    upgrade_files(to_take, dry_run,
                  [](const std::vector<size_t> &order, const std::function<void(size_t)> &run) {
                      // Local to the call, so each call of the spread starts at the beginning of
                      // the order it is given.
                      std::atomic<size_t> next{0};
                      std::vector<std::thread> workers;
                      size_t count = std::min<size_t>(kUpgradeThreads, order.size());
                      // Unlike in columns_text, the calling thread takes no jobs and just waits.
                      // An empty order starts no thread.
                      for (size_t w = 0; w < count; ++w)
                          workers.emplace_back([&] {
                              // i is a position in order, and the job's index is order[i]; taking
                              // positions in sequence keeps the batches as upgrade_order set them
                              // out.
                              for (size_t i; (i = next.fetch_add(1)) < order.size();) run(order[i]);
                          });
                      // The workers hold references to next, order and run, so they must have
                      // ended before this function returns.
                      for (std::thread &t : workers) t.join();
                  });
    // Goes by position, so it relies on upgrade_files leaving the jobs where they stand in the
    // vector.
    for (size_t k = 0; k < taken.size(); ++k) jobs[taken[k]] = std::move(to_take[k]);

    Json files = Json::array();
    size_t upgraded = 0, current = 0, failed = 0, warned = 0;
    auto text_or_null = [](const std::string &s) { return s.empty() ? Json(nullptr) : Json(s); };
    auto version = [](const std::optional<float> &v) { return v ? float_json(*v) : Json(nullptr); };
    for (const UpgradeJob &job : jobs) {
        const bool failure = job.outcome == Outcome::failed;
        // Both outcomes share one counter; the key it is given below, "would upgrade" or
        // "upgraded", follows dry_run.
        upgraded += job.outcome == Outcome::upgraded || job.outcome == Outcome::would_upgrade;
        current += job.outcome == Outcome::current;
        failed += failure;
        // A failed file's warning is neither shown nor counted. The other warnings overlap the
        // counts of upgraded and current files, so the four counts need not add up to the number
        // of files.
        const bool warning = !job.warning.empty() && !failure;
        warned += warning;
        files.push_back({{"path", job.path.string()},
                         {"kind", job.kind ? Json(std::string(job.kind->name)) : Json(nullptr)},
                         {"before", version(job.before)},
                         {"after", version(job.after)},
                         {"status", outcome_word(job.outcome)},
                         {"message", failure ? text_or_null(job.note) : Json(nullptr)},
                         {"warning", warning ? Json(job.warning) : Json(nullptr)}});
    }
    return Json{{"files", std::move(files)},
                {"counts",
                 {{dry_run ? "would upgrade" : "upgraded", upgraded},
                  {"already current", current},
                  {"failed", failed},
                  {"warnings", warned}}}};
}

} // namespace

extern "C" {

char *vorufi_inspect_kinds(void) {
    return answer(nullptr, [] { return kinds_json(); });
}

char *vorufi_inspect_identify(const char *path, const char *kind) {
    return answer(path, [&] {
        // Checked inside the callback, so that the refusal comes back as an answer like other
        // errors and no exception crosses into C. The other functions do the same.
        if (!path) throw UsageError("no path");
        return info_json(path, identify(path, kind_given(kind)));
    });
}

// A read with no flags and the default encoding.
char *vorufi_inspect_describe(const char *path, const char *kind, const char *const *sections) {
    return vorufi_inspect_read(path, kind, sections, 0, nullptr);
}

char *vorufi_inspect_read(const char *path, const char *kind, const char *const *sections,
                          unsigned flags, const char *encoding) {
    return answer(path, [&] {
        if (!path) throw UsageError("no path");
        // Unknown bits are refused rather than ignored, so a caller that asks for something this
        // library does not know hears of it.
        if (flags & ~VORUFI_INSPECT_PARTIAL) throw UsageError("unknown flags");
        ReadOptions options{encoding ? encoding_named(encoding) : default_encoding,
                            (flags & VORUFI_INSPECT_PARTIAL) != 0};
        std::vector<std::string> names;
        // A null list and an empty one differ: null leaves the choice of sections to read_file,
        // while a list that ends at once sets no_sections.
        if (sections)
            for (const char *const *name = sections; *name; ++name) names.emplace_back(*name);
        // An empty list: no section, only the file's kind, version and size.
        options.no_sections = sections && names.empty();
        return show_json(path, read_file(path, kind_given(kind), names, options), options.partial);
    });
}

// bulk_bytes is the size of one file's row, not of the whole memory: bulk must have room for the
// number of paths times bulk_bytes, so 3 paths with 4096 need 12288 bytes. Paths named twice are
// read twice and have a row each.
char *vorufi_inspect_read_columns(const char *const *paths, const char *kind,
                                  const char *const *sections, const char *encoding,
                                  unsigned threads, const char *bulk_field, void *bulk,
                                  size_t bulk_bytes) {
    // One of the two is returned: the document when the callback ran to its end, otherwise the
    // error text that attempt left.
    char *document = nullptr, *error = nullptr;
    return attempt(nullptr, [&] {
        if (!paths || !kind) throw UsageError("no paths or no kind");
        if (bulk_field && !bulk) throw UsageError("a bulk field and no room for it");
        std::vector<std::string> listed, names;
        for (const char *const *p = paths; *p; ++p) listed.emplace_back(*p);
        if (sections)
            for (const char *const *name = sections; *name; ++name) names.emplace_back(*name);
        // Without a field name the memory is left untouched, even if a pointer was given.
        Bulk rows{bulk_field ? bulk_field : "", bulk_field ? static_cast<uint8_t *>(bulk) : nullptr,
                  bulk_bytes};
        std::string text =
            columns_text(listed, *kind_given(kind), names, rows,
                         encoding ? encoding_named(encoding) : default_encoding, threads);
        // Allocated with malloc because vorufi_inspect_free releases with std::free; the extra
        // byte is for the terminator.
        char *out = static_cast<char *>(std::malloc(text.size() + 1));
        if (!out) throw std::bad_alloc();
        std::memcpy(out, text.c_str(), text.size() + 1);
        // Set last, when nothing more can throw.
        document = out;
    }, error) ? document : error;
}

char *vorufi_inspect_natural_order(const char *const *paths) {
    return answer(nullptr, [&] {
        if (!paths) throw UsageError("no paths");
        std::vector<std::filesystem::path> given;
        for (const char *const *p = paths; *p; ++p) given.emplace_back(*p);
        std::vector<size_t> order(given.size());
        // Indexes are sorted and not the paths, so the caller can rearrange lists of its own that
        // run alongside. If the second of two paths sorts first, the answer is [1,0].
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Stable, so paths that compare equal keep the order they were given in.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return natural_less(given[a], given[b]); });
        return Json{{"order", order}};
    });
}

int vorufi_inspect_whole(const char *path, const char *kind, double *version, char **error) {
    char *refused = nullptr;
    // The version is written after whole_file has returned, so on a refusal the caller's *version
    // keeps its old value.
    bool whole = attempt(
        path,
        [&] {
            if (!path || !version) throw UsageError("no path or no place for the version");
            // The layout alone: impossible counts leave a file whole.
            Identified id = whole_file(path, kind_given(kind), false);
            *version = float_json(id.probe.version).get<double>();
        },
        refused);
    // With a place for it, the error text passes to the caller, who must free it; without one it
    // is freed here, or it would leak.
    if (error)
        *error = refused;
    else
        vorufi_inspect_free(refused);
    return whole ? 1 : 0;
}

char *vorufi_inspect_diff(const char *a, const char *b, const char *kind) {
    // Two files are concerned, so no single path is given to answer. The one kind, if named,
    // applies to both.
    return answer(nullptr, [&] {
        if (!a || !b) throw UsageError("no path");
        return diff_json(a, b, compare(a, b, kind_given(kind)));
    });
}

char *vorufi_inspect_creation(const char *path, const char *kind) {
    return vorufi_inspect_creating(path, kind, 0);
}

char *vorufi_inspect_creating(const char *path, const char *kind, unsigned flags) {
    return answer(path, [&] {
        // The kind may not be left open here, as the file to be created cannot tell it.
        if (!path || !kind) throw UsageError("no path or no kind");
        if (flags & ~VORUFI_INSPECT_FORCE) throw UsageError("unknown flags");
        return creation_json(path, *kind_given(kind), (flags & VORUFI_INSPECT_FORCE) != 0);
    });
}

char *vorufi_inspect_call_failure(const char *path, const char *export_name, int status) {
    // This callback always throws: the document wanted is the error itself, as answer sets it out.
    // With no return to deduce from, the result type has to be written.
    return answer(path, [&]() -> Json {
        if (!path || !export_name) throw UsageError("no path or no export");
        throw export_failure(path, export_name, static_cast<fi_status>(status));
    });
}

char *vorufi_inspect_upgrading(const char *path, const char *kind) {
    return answer(path, [&] {
        if (!path) throw UsageError("no path");
        return upgrading_json(path, kind_given(kind));
    });
}

char *vorufi_inspect_upgrade_files(const char *const *paths) {
    return answer(nullptr, [&] {
        if (!paths) throw UsageError("no paths");
        std::vector<std::string> given;
        for (const char *const *p = paths; *p; ++p) given.emplace_back(*p);
        UpgradeTargets found = find_upgrades(given, true, [] { return false; });
        return Json{{"files", paths_json(found.files)},
                    {"failed", noted_json(found.refused)},
                    {"links_skipped", paths_json(found.links_skipped)}};
    });
}

char *vorufi_inspect_spectra_under(const char *root) {
    return answer(root, [&] {
        if (!root) throw UsageError("no directory");
        // With an error code is_directory does not throw, so a path that is missing or cannot be
        // examined ends in the same FileError as a plain file.
        std::error_code ec;
        if (!std::filesystem::is_directory(root, ec))
            throw FileError(fmt::format("{}: is not a directory", root));
        Walk walked = spectra_under(root, [] { return false; });
        Json unreadable = Json::array();
        // A directory that could not be read is listed with its reason, and what was found
        // elsewhere is still given.
        for (const auto &[dir, reason] : walked.unreadable)
            unreadable.push_back({{"path", dir.string()}, {"reason", reason}});
        return Json{{"files", paths_json(walked.files)},
                    {"links", paths_json(walked.links)},
                    {"unreadable", unreadable}};
    });
}

char *vorufi_inspect_batch_report(const char *summary) {
    return answer(nullptr, [&] {
        if (!summary) throw UsageError("no summary");
        // Parsing without exceptions: bad text gives a discarded value, caught by the next test
        // together with JSON that is not an object.
        Json given = Json::parse(summary, nullptr, false);
        if (given.is_discarded() || !given.is_object())
            throw UsageError("the summary is no JSON object");
        // Missing keys at the top level take defaults; a missing key inside an entry, or a value
        // of the wrong type, throws Json::exception, which is turned into a UsageError below.
        try {
            BatchSummary batch;
            // Counts come as pairs in an array, such as ["upgraded", 3], so the order the caller
            // chose is kept.
            for (const Json &c : given.value("counts", Json::array()))
                batch.counts.emplace_back(c.at(0).get<std::string>(), c.at(1).get<size_t>());
            auto noted = [&](const char *key, std::vector<Noted> &into) {
                for (const Json &n : given.value(key, Json::array()))
                    into.push_back({n.at("path").get<std::string>(),
                                    n.at("message").get<std::string>()});
            };
            noted("failed", batch.failed);
            noted("warned", batch.warned);
            for (const Json &link : given.value("links_skipped", Json::array()))
                batch.links_skipped.emplace_back(link.get<std::string>());
            batch.not_taken = given.value("not_taken", size_t{0});
            int signal = given.value("signal", 0);
            // Nothing is printed here: the caller gets the text for each stream and the exit
            // status, and "lists" is taken as true unless the summary says otherwise.
            return Json{{"stderr", failures_text(batch)},
                        {"stdout", summary_text(batch, given.value("lists", true), signal)},
                        {"status", summary_status(batch, signal)}};
        } catch (const Json::exception &e) {
            throw UsageError(fmt::format("the summary does not say what it must: {}", e.what()));
        }
    });
}

char *vorufi_inspect_export_plan(const char *root, const char *out_dir, const char *format) {
    return answer(root, [&] {
        if (!root || !out_dir || !format) throw UsageError("no root, output directory or format");
        ExportOptions options;
        // The format is checked before the plan is made, so a wrong one costs no walk through the
        // directory.
        options.format = export_format(format);
        ExportPlan plan = plan_export_tree(root, out_dir, options.format, [] { return false; });
        std::string note = default_calibration_note(options);
        Json exports = Json::array();
        // Each pair has the path and target that vorufi_inspect_export takes for a single file.
        for (const ExportJob &j : plan.jobs)
            exports.push_back({{"path", j.source.string()}, {"target", j.target.string()}});
        return Json{{"exports", exports},
                    {"failed", noted_json(plan.failed)},
                    {"links_skipped", paths_json(plan.links)},
                    {"calibration_note", note.empty() ? Json(nullptr) : Json(note)}};
    });
}

char *vorufi_inspect_export(const char *path, const char *target, const char *format,
                            unsigned flags) {
    return answer(path, [&] {
        if (!path || !target || !format) throw UsageError("no path, target or format");
        if (flags & ~VORUFI_INSPECT_FORCE) throw UsageError("unknown flags");
        ExportOptions options;
        options.format = export_format(format);
        options.force = (flags & VORUFI_INSPECT_FORCE) != 0;
        ExportJob job{path, target, false, false, {}};
        // run_export leaves its result in job. A failure noted there comes back as a normal
        // document with status "failed" and a message, so callers must look at the status and not
        // just for an error document.
        run_export(job, options, nullptr);
        return Json{{"path", path},
                    {"target", target},
                    {"status", job.failed ? "failed" : "exported"},
                    {"message", job.failed ? Json(job.note) : Json(nullptr)}};
    });
}

char *vorufi_inspect_upgrade_batch(const char *const *paths, unsigned flags) {
    return answer(nullptr, [&] {
        if (!paths) throw UsageError("no paths");
        if (flags & ~VORUFI_INSPECT_DRY_RUN) throw UsageError("unknown flags");
        return upgrade_batch_json(paths, (flags & VORUFI_INSPECT_DRY_RUN) != 0);
    });
}

// Null is allowed, as std::free ignores it. Texts from this interface must come back here rather
// than go to the caller's own free, which may belong to another C runtime.
void vorufi_inspect_free(char *json) { std::free(json); }

} // extern "C"
