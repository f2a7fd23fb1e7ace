// The figure table: every figure the table draws, once. A figure lives in
// a folder of its own (figure.h says what it supplies); listing it here
// gives it to the preview, its help and the tests, and its folder's
// CMakeLists.txt makes its program.
#pragma once

#include <vector>

#include "dragon_figure.h"
#include "figure.h"
#include "gcode_figure.h"
#include "spiral_figure.h"

using figure_table = figure_list<spiral_figure, dragon_figure, gcode_figure>;

// The figures' names, in the table's order.
inline std::vector<figure_name> table_figure_names() {
  std::vector<figure_name> names;
  figure_table::for_each([&names](auto figure) { names.push_back(decltype(figure)::type::name); });
  return names;
}
