/* The terminal engine's C interface. Compiles as C11 and as C++. */
#ifndef TVT_TVT_H
#define TVT_TVT_H

#include "tvt/common.h"
#include "tvt/allocator.h"
#include "tvt/sys.h"

#endif
