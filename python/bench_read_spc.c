/* The floor for bench/bench_read.py: the same spectra read with
   read_spc_data from C, best of REPEATS passes over the files, once into
   one buffer (the reads alone) and once into an array of its own for each
   file, kept to the end as the Python arrays are.
     bench_read_spc REPEATS FILE...   prints the two times of a pass in seconds */
#include <vorufi/vorufi.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: bench_read_spc REPEATS FILE...\n");
        return 2;
    }
    int repeats = atoi(argv[1]);
    static int32_t channels[MAX_CHANNELS];
    int16_t count = 0;
    long long checksum = 0;
    double best = 1e30, best_kept = 1e30;
    int32_t **kept = calloc((size_t)argc, sizeof *kept);
    for (int r = 0; r < repeats; ++r) {
        double start = now();
        for (int i = 2; i < argc; ++i) {
            if (read_spc_data(1, argv[i], &count, channels) != FI_OK) {
                fprintf(stderr, "%s: read_spc_data failed\n", argv[i]);
                return 1;
            }
            checksum += channels[count - 1];
        }
        double took = now() - start;
        if (took < best) best = took;

        start = now();
        for (int i = 2; i < argc; ++i) {
            kept[i] = malloc(sizeof channels);
            if (!kept[i] || read_spc_data(1, argv[i], &count, kept[i]) != FI_OK) {
                fprintf(stderr, "%s: read_spc_data failed\n", argv[i]);
                return 1;
            }
        }
        took = now() - start;
        if (took < best_kept) best_kept = took;
        for (int i = 2; i < argc; ++i) {
            checksum += kept[i][0];
            free(kept[i]);
        }
    }
    free(kept);
    printf("%.6f %.6f %lld\n", best, best_kept, checksum);
    return 0;
}
