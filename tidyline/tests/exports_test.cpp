// What the library shows the outside: exactly its 53 names, and records laid
// out alike for C and C++ callers.
#include "tidyline/tests/support.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <set>
#include <string>

// Defined in header_check.c, which compiles the public header as C; it returns the C sizes and
// offsets for indexes 0 to 6, and 0 for any other index.
extern "C" size_t tidyline_c_layout(int which);
// Also from header_check.c: a plain C call of the library's initialize, so the declaration is
// exercised from a C caller.
extern "C" int tidyline_c_initialize(void);

namespace tidyline::test {
namespace {

// The expected exports, one C name each; the test turns them into a set and checks that it still
// holds 53, so a name written twice shows up as a size mismatch.
const std::array<const char *, 53> kExported = {"initialize",
                                                "add_int_buf1_info",
                                                "add_int_buf2_info",
                                                "add_buf2_to_buf1",
                                                "add_int_info",
                                                "vec_processed",
                                                "find_num",
                                                "fuzzy_int",
                                                "fuzzy_int_vec_vec",
                                                "fuzzy_int_cell_vec",
                                                "fuzzy_int_cell_cell",
                                                "check_point",
                                                "check_candidate",
                                                "exact_intersect",
                                                "calc_int_point",
                                                "short_vec",
                                                "fuzzy_int_vec_arc",
                                                "fuzzy_int_point_arc",
                                                "fuzzy_int_arc_arc",
                                                "vec_arc_true_int",
                                                "test_and_add",
                                                "arc_true_int",
                                                "check_arc_add",
                                                "arc_fuzzy_int",
                                                "add_two",
                                                "point_proj_vec",
                                                "pp_within_tol",
                                                "ppxy_within_tol",
                                                "on_arc",
                                                "arc_cover_angle",
                                                "get_arc_mer1",
                                                "box_int",
                                                "axis_cover",
                                                "propogate_critical_int",
                                                "check_critical_point",
                                                "check_critical_point2",
                                                "check_point2",
                                                "check_point2_arc",
                                                "point_in_grid",
                                                "map_int",
                                                "int_info_sort_func",
                                                "determine_grids",
                                                "determine_ptr_num_int",
                                                "set_up_matrix",
                                                "set_up_matrix_func",
                                                "find_min",
                                                "do_clustering",
                                                "set_replaced_by",
                                                "round_off_int_info",
                                                "find_common_points",
                                                "eliminate_points",
                                                "post_remove_common_points",
                                                "post_eliminate_points"};

// The names the shared library defines in its dynamic symbol table.
std::set<std::string> definedDynamicSymbols()
{
    // nm -D lists the dynamic symbol table, and --defined-only drops the symbols the library only
    // imports; the library path is put in single quotes for the shell.
    const std::string command = std::string(TIDYLINE_NM) + " -D --defined-only '" + TIDYLINE_LIBRARY_FILE + "'";
    std::set<std::string> names;
    FILE *pipe = popen(command.c_str(), "r");
    // If the shell cannot be started, the set comes back empty, and the comparison in the test
    // fails rather than the test crashing.
    if (!pipe)
        return names;
    char line[512];
    // fgets keeps the newline and stops at 511 characters, so a longer line reaches the set in
    // more than one piece.
    while (std::fgets(line, sizeof line, pipe)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        // nm prints value, type letter and name separated by spaces, so the text after the last
        // space is the name: "0000000000001a20 T find_min" gives "find_min"; a line with no space
        // is taken whole.
        const auto space = s.rfind(' ');
        names.insert(space == std::string::npos ? s : s.substr(space + 1));
    }
    pclose(pipe);
    return names;
}

// Set equality fails both for a listed name the library lacks and for any extra defined name,
// helpers included.
TEST(TidylineExports, DefinesExactlyTheFiftyThreeNames)
{
    const std::set<std::string> expected(kExported.begin(), kExported.end());
    ASSERT_EQ(expected.size(), 53u);
    EXPECT_EQ(definedDynamicSymbols(), expected);
}

TEST(TidylineExports, HeaderGivesCTheSameLayout)
{
    // Each of the seven indexes is compared with the same quantity as C++ computes it from the
    // same header.
    EXPECT_EQ(tidyline_c_layout(0), sizeof(vec_info));
    EXPECT_EQ(tidyline_c_layout(1), sizeof(int_info));
    EXPECT_EQ(tidyline_c_layout(2), sizeof(grid_info));
    EXPECT_EQ(tidyline_c_layout(3), offsetof(grid_info, first));
    EXPECT_EQ(tidyline_c_layout(4), offsetof(grid_info, count));
    EXPECT_EQ(tidyline_c_layout(5), sizeof(int_context));
    EXPECT_EQ(tidyline_c_layout(6), offsetof(int_context, list));
    // header_check.c fixes list at offset 3240 in every build, and list holds an int_info pointer;
    // with 4-byte pointers the context ends right after it at 3244, and with 8-byte pointers at
    // 3248.
    if (sizeof(void *) == 4) {
        // The caller's 32-bit interface, byte for byte.
        EXPECT_EQ(sizeof(grid_info), 12u);
        EXPECT_EQ(offsetof(grid_info, first), 4u);
        EXPECT_EQ(offsetof(grid_info, count), 8u);
        EXPECT_EQ(sizeof(int_context), 3244u);
    } else {
        EXPECT_EQ(sizeof(grid_info), 24u);
        EXPECT_EQ(sizeof(int_context), 3248u);
    }
    // initialize reached through the C wrapper must report 0.
    EXPECT_EQ(tidyline_c_initialize(), 0);
}

} // namespace
} // namespace tidyline::test
