/* vorufi32: the standards file. Descriptor access, binary or text as
   binary_mode says. create_std (frame.h) lays down the header alone. The
   four header values of the table section are raw 4-byte units; the
   library gives them no type. */
#ifndef VORUFI_STD_H
#define VORUFI_STD_H

#include "status.h"

#define STD_DEFAULT_FILE_SIZE 1088 /* what create_def_std leaves in a new file */
#define STD_VALUES_SIZE 960        /* bytes of std_values: 240 four-byte values */

VORUFI_BEGIN_DECLS

/* FORMAT_VERSION, header_value, the float 15.0, four zero bytes, the float
   35.0, the integer 1, std_method 1 and 240 floats of 1.0. Not truncating. */
fi_status VORUFI_CALL create_def_std(uint32_t binary_mode, const char *path, uint32_t header_value);

fi_status VORUFI_CALL read_std_method(uint32_t binary_mode, const char *path, int16_t *std_method);
fi_status VORUFI_CALL write_std_method(uint32_t binary_mode, const char *path,
                                       const int16_t *std_method);

/* Four 4-byte header values, then STD_VALUES_SIZE bytes of std_values. */
fi_status VORUFI_CALL read_std_table(uint32_t binary_mode, const char *path, void *std_param_1,
                                     void *std_param_2, void *std_param_3, void *std_param_4,
                                     void *std_values);
fi_status VORUFI_CALL write_std_table(uint32_t binary_mode, const char *path,
                                      const void *std_param_1, const void *std_param_2,
                                      const void *std_param_3, const void *std_param_4,
                                      const void *std_values);

VORUFI_END_DECLS

#endif
