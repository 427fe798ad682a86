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

#ifdef __cplusplus
extern "C" {
#endif

/* The kinds in the order the command knows them, with their extensions,
   sizes, sections, creator calls and upgrader; the exports of vorufi32
   with the kinds of their parameters (as src/exports.list names them);
   the status values and constants; the default text encoding and the
   eV per channel that an axis takes when none is given. */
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

void vorufi_inspect_free(char *json);

#ifdef __cplusplus
}
#endif

#endif
