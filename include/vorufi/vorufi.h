/* vorufi32: every family's header. */
#ifndef VORUFI_H
#define VORUFI_H

#include "status.h"
#include "version.h"
#include "frame.h"
#include "cfg.h"
#include "spc.h"
#include "spr.h"
#include "qzf.h"
#include "std.h"
#include "sem.h"
#include "dat.h"
#include "tables.h"

#endif
