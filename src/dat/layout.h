// The results file: every block at its offset, as the block functions of
// the results descriptor move it. The library interprets none of them.
#pragma once

#include "frame/frame.h"
#include "platform/file.h"

namespace vorufi::dat {

using frame::Place;

constexpr Place version{"version", 0, 4};
constexpr Place type_a{"type_a", 4, 4};
constexpr Place type_b{"type_b", 64, 2};
constexpr Place parm_a{"parm_a", 66, 4};
constexpr Place parm_b{"parm_b", 70, 4};
constexpr Place parm_c{"parm_c", 74, 4};
constexpr Place parm_d{"parm_d", 78, 4};
constexpr Place parm_e{"parm_e", 82, 2};
constexpr Place parm_f{"parm_f", 84, 2};
constexpr Place parm_g{"parm_g", 86, 4};
constexpr Place xrf_parm_a{"xrf_parm_a", 90, 4};
constexpr Place xrf_parm_b{"xrf_parm_b", 94, 4};
constexpr Place xrf_parm_c{"xrf_parm_c", 98, 2};
constexpr Place det_type_a{"det_type_a", 100, 4};
constexpr Place det_type_b{"det_type_b", 104, 4};
constexpr Place names_a{"names_a", 128, 96};
constexpr Place names_b{"names_b", 224, 96};
constexpr Place names_c{"names_c", 320, 96};
constexpr Place zlist_count{"zlist_count", 446, 2};
constexpr Place zlist_a{"zlist_a", 448, 48};
constexpr Place zlist_b{"zlist_b", 496, 48};
constexpr Place zlist_c{"zlist_c", 544, 72};
constexpr Place label_a{"label_a", 616, 48};
constexpr Place label_b{"label_b", 664, 256};
constexpr Place inten_conc_a{"inten_conc_a", 1088, 96};
constexpr Place inten_conc_b{"inten_conc_b", 1184, 96};
constexpr Place inten_conc_c{"inten_conc_c", 1280, 96};
constexpr Place inten_conc_d{"inten_conc_d", 1376, 96};
constexpr Place oxide_pei_a{"oxide_pei_a", 1472, 96};
// Between the two oxide/pei blocks.
constexpr Place inten_conc_e{"inten_conc_e", 1568, 2};
constexpr Place oxide_pei_b{"oxide_pei_b", 1570, 96};

constexpr uint32_t end_of(Place p) { return p.offset + p.width; }
static_assert(end_of(parm_g) == xrf_parm_a.offset); // the parameter block is 24 bytes
static_assert(end_of(oxide_pei_a) == inten_conc_e.offset);
static_assert(end_of(inten_conc_e) == oxide_pei_b.offset);
static_assert(end_of(oxide_pei_b) == 1666);

// Row texts: cells of fixed-width slots joined by the separator.
constexpr uint32_t cell_width = 40;
constexpr uint32_t xrf_cell_width = 150;
inline constexpr char separator[] = ", ";
constexpr char row_end = '\r'; // alone: no LF follows

} // namespace vorufi::dat
