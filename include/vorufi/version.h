/* vorufi32: format versions. Every file records, as an f32, the version of
   the release that wrote it; readers gate their sections on it. */
#ifndef VORUFI_VERSION_H
#define VORUFI_VERSION_H

#define FORMAT_VERSION 0.61f     /* written by this release (bits 0x3F1C28F6) */
#define MIN_FORMAT_VERSION 0.02f /* readers reject anything below (0x3CA3D70A) */
#define QZF_FORMAT_VERSION 0.59f /* the quantification creators write this */
#define QZF_LAYOUT_SPLIT 0.59f   /* quantification blocks moved in this version */
#define SEM_RECORD_VERSION 0.55f /* the SEM parameter record */
#define EXTSCAN_VERSION 0.2f     /* the extended-scan parameter record */

#endif
