/* A spectrum stored and read back through the public interface:
   create_spc, write_spc_parameters, write_spc_data, read_spc_data,
   read_spc_parameters2 and spc2csv. Usage: spectrum_road [directory] */
#include <vorufi/vorufi.h>

#include <stdio.h>
#include <string.h>

static int check(const char *what, fi_status status) {
    printf("%-22s status %d\n", what, status);
    /* Gives exactly 1 or 0, which the &= in main relies on. */
    return status == FI_OK;
}

int main(int argc, char **argv) {
    const char *dir = argc > 1 ? argv[1] : ".";
    char spectrum[1024], csv[1024];
    snprintf(spectrum, sizeof spectrum, "%s/road.spc", dir);
    snprintf(csv, sizeof csv, "%s/road.csv", dir);

    uint32_t header_b = 0x0000B0B0u, header_c = 0x0000C0C0u;
    unsigned char block[92];
    memset(block, 0, sizeof block);
    int32_t live_time = 100;
    float beam_kv = 20.5f, tilt = 35.0f;
    int16_t gain = 3;
    uint32_t e = 0x11111111u, f = 0x22222222u;

    int16_t count = 8;
    int32_t channels[MAX_CHANNELS];
    /* Fills only the first 8 channels, with -50, -25, 0 and so on up to 125, so the round trip
       covers negative values too. */
    for (int i = 0; i < count; ++i) channels[i] = (i - 2) * 25;

    /* Since &= does not short-circuit, the later calls still run and print their status after one
       has failed. */
    int ok = 1;
    ok &= check("create_spc", create_spc(1, spectrum, 0x0000A0A0u, &header_b, &header_c));
    ok &= check("write_spc_parameters",
                write_spc_parameters(1, spectrum, block, &live_time, &beam_kv, &gain, &tilt, &e, &f));
    ok &= check("write_spc_data", write_spc_data(1, spectrum, &count, channels));

    /* Starts at 0, so the loop below prints no channels if the read leaves it unset. */
    int16_t read_count = 0;
    /* Sized for MAX_CHANNELS, not for the 8 written, because the reader gets no buffer length. */
    int32_t read_channels[MAX_CHANNELS];
    ok &= check("read_spc_data", read_spc_data(1, spectrum, &read_count, read_channels));
    printf("  %d channels:", read_count);
    for (int i = 0; i < read_count; ++i) printf(" %ld", (long)read_channels[i]);
    printf("\n");

    float a = 0, b = 0, d = 0;
    int16_t c = 0;
    uint32_t re = 0, rf = 0;
    unsigned char read_block[92];
    ok &= check("read_spc_parameters2",
                read_spc_parameters2(1, spectrum, read_block, &a, &b, &c, &d, &re, &rf));
    float block_4, block_20;
    /* Copied out byte by byte, as the block is an unsigned char array with no alignment for float. */
    memcpy(&block_4, read_block + 4, 4);
    memcpy(&block_20, read_block + 20, 4);
    printf("  parameters a=%g b=%g c=%d d=%g e=%08lx f=%08lx block[4]=%g block[20]=%g\n", a, b,
           c, d, (unsigned long)re, (unsigned long)rf, block_4, block_20);

    ok &= check("spc2csv", spc2csv(csv, read_channels, read_count));
    /* A file that cannot be opened only skips the listing; ok stays as it was. */
    FILE *text = fopen(csv, "rb");
    if (text) {
        char line[128];
        printf("  %s:\n", csv);
        while (fgets(line, sizeof line, text)) {
            /* Cuts at the first CR or LF, since "rb" leaves line endings as stored. */
            size_t n = strcspn(line, "\r\n");
            printf("    %.*s\n", (int)n, line);
        }
        fclose(text);
    }
    printf(ok ? "spectrum road: all calls returned FI_OK\n" : "spectrum road: a call failed\n");
    return ok ? 0 : 1;
}
