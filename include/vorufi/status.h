/* vorufi32: status codes and the calling convention of every export. */
#ifndef VORUFI_STATUS_H
#define VORUFI_STATUS_H

#include <stdint.h>

/* Every export uses the standard Windows convention for library calls
   (the callee pops its arguments) under its plain name. */
#if defined(_WIN32) && !defined(_WIN64)
#define VORUFI_CALL __stdcall
#else
#define VORUFI_CALL
#endif

#ifdef __cplusplus
#define VORUFI_BEGIN_DECLS extern "C" {
#define VORUFI_END_DECLS }
#else
#define VORUFI_BEGIN_DECLS
#define VORUFI_END_DECLS
#endif

/* The 16-bit result of every export. */
typedef int16_t fi_status;

#define FI_OK ((fi_status)0)           /* the call ran to its end */
#define FI_OPEN_FAILED ((fi_status)-1) /* the file could not be opened or created */
#define FI_BAD_VERSION ((fi_status)-2) /* version below 0.02, not a number, or missing */
#define FI_SIZE_FAILED ((fi_status)-3) /* the size of the file could not be obtained */

#endif
