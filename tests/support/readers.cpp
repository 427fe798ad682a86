// Every reader of the library, for the guard-byte tests and the fuzz
// target. A family adds a row for each reader it exports.
#include "support/test_support.h"

#include "vorufi/vorufi.h"

namespace vt {

namespace {
template <class T> T *as(void *const *b, int i) { return static_cast<T *>(b[i]); }
} // namespace

const std::vector<ReaderCall> &all_readers() {
    static const std::vector<ReaderCall> readers = {
        {"read_spc_data", {2, 4 * MAX_CHANNELS},
         [](uint32_t m, const char *p, void *const *b) {
             return read_spc_data(m, p, as<int16_t>(b, 0), as<int32_t>(b, 1));
         }},
        {"read_spc_parameters", {92, 4, 4, 2, 4, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_spc_parameters(m, p, b[0], as<int32_t>(b, 1), as<float>(b, 2),
                                        as<int16_t>(b, 3), as<float>(b, 4), b[5], b[6]);
         }},
        {"read_spc_parameters2", {92, 4, 4, 2, 4, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_spc_parameters2(m, p, b[0], as<float>(b, 1), as<float>(b, 2),
                                         as<int16_t>(b, 3), as<float>(b, 4), b[5], b[6]);
         }},
    };
    return readers;
}

} // namespace vt
