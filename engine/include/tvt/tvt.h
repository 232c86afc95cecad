/* The terminal engine's C interface. Compiles as C11 and as C++. */
#ifndef TVT_TVT_H
#define TVT_TVT_H

#include "tvt/common.h"
#include "tvt/allocator.h"
#include "tvt/sys.h"
#include "tvt/types.h"
#include "tvt/terminal.h"
#include "tvt/grid.h"
#include "tvt/report.h"
#include "tvt/kitty_graphics.h"
#include "tvt/key.h"
#include "tvt/mouse.h"
#include "tvt/render.h"
#include "tvt/formatter.h"
#include "tvt/build_info.h"
#include "tvt/osc.h"
#include "tvt/sgr.h"

#endif
