/* The public header as a C caller sees it: it compiles as C and gives the
 * records the layout the library was built with. */
#include "tidyline/tidyline"

#include <stddef.h>

_Static_assert(sizeof(vec_info) == 104, "vec_info");
_Static_assert(offsetof(vec_info, cell) == 64 && offsetof(vec_info, tolerance) == 72, "vec_info");
_Static_assert(offsetof(vec_info, radius) == 96, "vec_info");
_Static_assert(sizeof(int_info) == 88, "int_info");
_Static_assert(offsetof(int_info, kind) == 40 && offsetof(int_info, point) == 48, "int_info");
_Static_assert(offsetof(int_info, replaced_by) == 64 && offsetof(int_info, tolerance) == 72, "int_info");
_Static_assert(offsetof(int_info, merged) == 80, "int_info");
_Static_assert(offsetof(int_context, mode) == 60 && offsetof(int_context, nx) == 124, "int_context");
_Static_assert(offsetof(int_context, cell_size) == 184 && offsetof(int_context, origin) == 728, "int_context");
_Static_assert(offsetof(int_context, list) == 3240, "int_context");

/* Sizes and offsets as C lays them out, for the C++ side to compare. */
size_t tidyline_c_layout(int which)
{
    switch (which) {
    case 0: return sizeof(vec_info);
    case 1: return sizeof(int_info);
    case 2: return sizeof(grid_info);
    case 3: return offsetof(grid_info, first);
    case 4: return offsetof(grid_info, count);
    case 5: return sizeof(int_context);
    case 6: return offsetof(int_context, list);
    default: return 0;
    }
}

/* A C call through the header: the library's initialize. */
int tidyline_c_initialize(void)
{
    return initialize();
}
