/*
 * Stand-in for the CAD host's library that Tidyline calls: the terminal
 * control block with the working units, reallocation, error display, arc
 * construction and range-word conversion, over the C library. Tests and the
 * driver steer it through the host_* controls at the end.
 *
 * This header compiles as C.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define TIDYLINE_HOST_API __declspec(dllexport)
#else
#define TIDYLINE_HOST_API __attribute__((visibility("default")))
#endif

/* Byte offsets of the two working-unit factors (unsigned 32-bit) in the
 * terminal control block: 1 UOR = 1 / (f1 * f2) master units. */
#define HOST_TCB_UOR_PER_SUB 1308
#define HOST_TCB_SUB_PER_MASTER 1312

/* The host's terminal control block. */
TIDYLINE_HOST_API extern void *tcbP;

/* The moved buffer with its old contents, or null on failure (the old buffer
 * then stays). A size of 0 is served as 1 byte, so null always means failure. */
TIDYLINE_HOST_API void *dlmSystem_mdlRealloc(void *buffer, size_t size);

/* Shows text to the user; the stand-in records it for host_error_text(). */
TIDYLINE_HOST_API int dlmSystem_displayError(const char *text);

/* A 3 x 3 rotation matrix, rows first. */
typedef struct host_rmatrix {
    double form[3][3];
} host_rmatrix;

typedef struct host_point3d {
    double x, y, z;
} host_point3d;

/* A built element. Its range (the box enclosing it, in UORs) is six range
 * words from byte 4: low x, low y, low z, high x, high y, high z. */
typedef struct host_element {
    unsigned char bytes[256];
} host_element;

#define HOST_RANGE_LOW_X 4
#define HOST_RANGE_LOW_Y 8
#define HOST_RANGE_LOW_Z 12
#define HOST_RANGE_HIGH_X 16
#define HOST_RANGE_HIGH_Y 20
#define HOST_RANGE_HIGH_Z 24

/* The rotation about z by angle radians. */
TIDYLINE_HOST_API void mdlRMatrix_fromAngle(host_rmatrix *matrix, double angle);

/* Builds an elliptic arc: centre and axes in UORs, the rotation of its primary
 * axis, the start angle and sweep in radians. Only the range is filled. template_
 * is not used. Returns 0, or -1 when told to fail (host_fail_arc_create) or
 * when the range does not fit its 32-bit words (a coordinate beyond 2^31 UORs
 * from the origin, or NaN). */
TIDYLINE_HOST_API int mdlArc_create(host_element *out, const host_element *template_, const host_point3d *centre,
                                    double primary, double secondary, const host_rmatrix *rotation, double start,
                                    double sweep);

/* A range word as a signed 32-bit integer. Range words keep the value with its
 * sign bit flipped, so that they compare as unsigned numbers. */
TIDYLINE_HOST_API int32_t mdlCnv_fromScanFormat(uint32_t word);
TIDYLINE_HOST_API uint32_t host_toScanFormat(int32_t value);

/* Controls for tests and drivers. */

/* Sets the working-unit factors (1000 and 1 at start). */
TIDYLINE_HOST_API void host_set_working_units(uint32_t uor_per_sub, uint32_t sub_per_master);
/* Makes the k-th reallocation from now (1 = the next one) fail; 0 disarms. */
TIDYLINE_HOST_API void host_fail_realloc(int k);
/* When on, every reallocation moves the block and spoils the old one, which is
 * kept (not reused) until host_reset(). */
TIDYLINE_HOST_API void host_set_realloc_moves(int on);
/* Reallocations asked for since the last host_reset(), failed ones included. */
TIDYLINE_HOST_API int host_realloc_count(void);
/* The size asked for by the i-th of those (0 first), or 0 past the end. */
TIDYLINE_HOST_API size_t host_realloc_size(int i);
/* When on, mdlArc_create fails. */
TIDYLINE_HOST_API void host_fail_arc_create(int on);
/* Texts shown through dlmSystem_displayError since the last reset, in order;
 * host_error_text returns null past the end. */
TIDYLINE_HOST_API int host_error_count(void);
TIDYLINE_HOST_API const char *host_error_text(int i);
/* Back to the start state: units 1000 x 1, nothing armed, no texts. */
TIDYLINE_HOST_API void host_reset(void);

#ifdef __cplusplus
}
#endif
