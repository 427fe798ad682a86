/* libvorufi_inspect: what the vorufi command tells of the workstation's
   files, for programs in other languages. Every call returns a JSON
   document in memory of its own, to be given back to vorufi_inspect_free,
   or NULL when no memory could be had. A file or request that could not
   be taken gives {"error": message, "cause": "file" | "usage" |
   "internal"} (with "file" where one file was asked about, and "errno",
   the system's error number, where the system gave the reason): the
   message is the command's, "usage" a kind or section name that does
   not exist.
   A kind is a name as `vorufi --kind` takes it; NULL tells it by the name
   and content, as the command does. Native builds, and the WebAssembly
   module (web/), where paths name images in the memory store. */
#ifndef VORUFI_INSPECT_H
#define VORUFI_INSPECT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The kinds in the order the command knows them, with their extensions,
   sizes, sections, creator calls and upgrader; the exports of vorufi32
   with the kinds of their parameters (as src/exports.list names them);
   the status values and constants; the default text encoding and the
   export formats, and the eV per channel that an axis takes when none is
   given. */
char *vorufi_inspect_kinds(void);

/* One file as `vorufi info --json` gives it (one element of its array). */
char *vorufi_inspect_identify(const char *path, const char *kind);

/* A whole file as `vorufi show --json` gives it. `sections` is NULL for
   every section, else a NULL-terminated list of names (an empty one: no
   section, only the file's kind, version and size). */
char *vorufi_inspect_describe(const char *path, const char *kind, const char *const *sections);

/* A file as `vorufi show --json [--partial] [--encoding E]` gives it:
   describe with options. With VORUFI_INSPECT_PARTIAL in `flags`, a
   damaged file too gives every section that it holds whole, and "cut"
   names the others (each {"section", "reason"}). `encoding` is how stored
   text is shown: NULL or "cp1252" (the workstation's code page), "utf-8"
   or "latin-1"; bytes that do not decode are shown as \xNN. */
#define VORUFI_INSPECT_PARTIAL 1u
char *vorufi_inspect_read(const char *path, const char *kind, const char *const *sections,
                          unsigned flags, const char *encoding);

/* Many files of one `kind` (not NULL) read as vorufi_inspect_read reads
   each whole one, on up to `threads` threads (0: as many as the machine
   has, at most 8), set out by columns, values only: {"kind", "files": n,
   "errors": [null, or the error document of file i], "sections": {name:
   {field: column}}}. A column of a field of numbers or bytes of a fixed
   size is {"type": "int16" | "int32" | "float32" | "uint8" | "bool",
   "shape": [n, ...], "hex": the little-endian bytes of every file's value
   in turn, in hex}, raw bytes in blocks shaped by block, a file in error
   zeros; a column of texts (as many in each file) is {"type": "text",
   "shape": [n] or [n, texts], "values": every file's in turn, a file in
   error empty ones}; any other column is [the value of file i as describe gives it,
   null for a file in error]. `sections` as for vorufi_inspect_read (NULL:
   all). With `bulk_field` ("section.field", not NULL), that field goes to
   `bulk` instead, `bulk_bytes` bytes a file (cut short or filled with
   zeros), zeros for a file in error: a spectrum's channels, say. A section
   or field name that does not exist fails the whole call. */
char *vorufi_inspect_read_columns(const char *const *paths, const char *kind,
                                  const char *const *sections, const char *encoding,
                                  unsigned threads, const char *bulk_field, void *bulk,
                                  size_t bulk_bytes);

/* The order of the NULL-terminated `paths` as the command takes files
   (natural order, name by name: 2 before 10): {"order": [indices]}. */
char *vorufi_inspect_natural_order(const char *const *paths);

/* For readers of many files, the check that describe makes without a
   document: 1 when the file is a whole one of `kind`, its version in
   *version as `show` gives it (the shortest decimal of the stored float);
   else 0, and *error (where error is not NULL) the error document that
   describe would give, to be freed. */
int vorufi_inspect_whole(const char *path, const char *kind, double *version, char **error);

/* Two whole files of one kind as `vorufi diff --json` gives them. */
char *vorufi_inspect_diff(const char *a, const char *b, const char *kind);

/* The library's calls that lay down the default file of `kind` at `path`
   (replacing a file there), as `vorufi new` makes it: {"calls": [{"export",
   "arguments"}]}, each export run with binary_mode 1, the path and the
   arguments in order, a buffer of n zero bytes for {"zeros": n}. A name
   with another kind's extension is refused ("usage", as `vorufi new`
   refuses it) unless `flags` holds VORUFI_INSPECT_FORCE (`--force`). */
#define VORUFI_INSPECT_FORCE 2u
char *vorufi_inspect_creating(const char *path, const char *kind, unsigned flags);
/* vorufi_inspect_creating without flags. */
char *vorufi_inspect_creation(const char *path, const char *kind);

/* Why the library's export `export_name` returned `status` (not FI_OK) on
   `path`, in the command's words: the error document, cause "file", with
   "errno" where the system gives the reason (a probe of the path made
   now: Permission denied, No such file or directory), or "held by
   another program" when the system would open the file. */
char *vorufi_inspect_call_failure(const char *path, const char *export_name, int status);

/* What brings a whole file to the version this release writes, as `vorufi
   upgrade` does: {"kind", "current", "path", "calls"}, the calls (none for
   a current file) run as above on "path", the file's full path. */
char *vorufi_inspect_upgrading(const char *path, const char *kind);

/* Brings the files of the NULL-terminated `paths` to the version this
   release writes, as `vorufi upgrade FILE...` does, in the command's
   words: {"files": [{"path", "kind", "before", "after", "status",
   "message", "warning"}], "counts": {"upgraded", "already current",
   "failed", "warnings"}}, the files in the order given (a file named
   twice once). "status" is "upgraded", "current", "would upgrade" or
   "failed"; "kind" is the kind's name (null when none was told);
   "before" and "after" are the versions as `show` gives them (null when
   not read: "after" is the written version for "would upgrade"); "message"
   is the reason of a failure (else null) and "warning" what the upgrade
   could not keep whole (else null). A directory or a symbolic link
   fails, with the command's reason. The replacements are made durable
   together, a bounded batch at a time, each file all or nothing (the old
   one or the new one, whatever happens). With VORUFI_INSPECT_DRY_RUN in
   `flags` nothing is written and "counts" has "would upgrade" in place
   of "upgraded". */
#define VORUFI_INSPECT_DRY_RUN 4u
char *vorufi_inspect_upgrade_batch(const char *const *paths, unsigned flags);

/* The files that `vorufi upgrade -r PATHS...` takes, without taking them:
   {"files": [paths], "failed": [{"path", "message"}], "links_skipped":
   [paths]}, "failed" the paths that name nothing to upgrade, with the
   command's reason. */
char *vorufi_inspect_upgrade_files(const char *const *paths);

/* The spectra under the directory `root` as `vorufi export -r` finds them
   (by name, at every depth, in natural order): {"files": [paths],
   "links": [symbolic links so named, not followed], "unreadable":
   [{"path", "reason"}], the directories that could not be read}. */
char *vorufi_inspect_spectra_under(const char *root);

/* The exports that `vorufi export -r ROOT --output-dir OUT_DIR --format
   FORMAT` makes ("csv" or "msa"), without making them: {"exports":
   [{"path", "target"}], "failed": [{"path", "message"}], "links_skipped":
   [paths], "calibration_note"}, in natural order; "failed" the directories
   that cannot be read and the spectra whose export would be another's;
   "calibration_note" what the command warns of the MSA axis (else null). */
char *vorufi_inspect_export_plan(const char *root, const char *out_dir, const char *format);

/* One of those exports made, as the command makes it (an MSA axis of its
   default calibration): the target claimed first, an existing one a
   failure unless VORUFI_INSPECT_FORCE, and removed again when the export
   fails: {"path", "target", "status": "exported" | "failed", "message"}
   ("message" the reason of a failure without the path, else null). */
char *vorufi_inspect_export(const char *path, const char *target, const char *format,
                            unsigned flags);

/* How the batch commands (`vorufi upgrade`, `vorufi export -r`) tell what
   a batch did, for programs that run such a batch otherwise (on a
   cluster): `summary` is {"counts": [[what, n], ...] (those before
   "failed", in order), "failed": [{"path", "message"}], "warned": [{"path",
   "message"}], "links_skipped": [paths], "not_taken": n, "lists": true |
   false, "signal": the signal that stopped the batch, or 0}. The answer:
   {"stderr": each failure and warning, a line each, "stdout": the summary,
   "status": the command's exit status}. */
char *vorufi_inspect_batch_report(const char *summary);

void vorufi_inspect_free(char *json);

#ifdef __cplusplus
}
#endif

#endif
