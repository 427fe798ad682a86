/* Built against an installed vorufi: the default quantification file
   made and one section read back. */
#include <vorufi/vorufi.h>

#include <stdio.h>

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    int16_t element = -1;
    float value = -1.0f;
    uint8_t flag = 9;
    if (create_def_qzf(1, argv[1], 0) != FI_OK) return 1;
    if (read_qzf_coat(1, argv[1], &element, &value, &flag) != FI_OK) return 1;
    printf("installed vorufi: coat %d %g %d\n", element, value, flag);
    return 0;
}
