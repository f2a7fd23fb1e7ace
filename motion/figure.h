// A figure: what the table draws, as one record that the run sequence
// drives (run_plotter.h). The spiral, the dragon curve and a G-code
// program are figures; each lives in a folder of its own and is listed
// once, in the figure table (figures/figure_table.h), from which the
// programs, the preview and the tests take it.
//
// A figure is a type with:
//
//   static constexpr figure_name name;
//   struct path;  // its parameters and the state of its walk
//
//   // Before the port is touched: the figure's own command-line arguments
//   // and input files. The spiral and the dragon take none and ignore them.
//   static void prepare(path&, figure_arguments);
//   // Title, prompts, answers and echo block; gives back the entered delay.
//   static std::int32_t dialogue(path&);
//   // After the confirmation and motion_setup: the figure's own quantities
//   // and their checks.
//   static void setup(path&, const motion_state&);
//   // Every segment to a stepping rule, through the run's output, with the
//   // progress lines when the output is on the table.
//   template <typename Output>
//   static void walk(Output&, path&, motion_state&);
//   // The closing progress line.
//   static void closing(const path&, const motion_state&);
#pragma once

#include <span>
#include <type_traits>

struct figure_name {
  const char* figure;     // as plotpreview names it: "spiral"
  const char* program;    // the plotter that draws it: "spiralplot"
  const char* what;       // for the help texts: "an elliptical spiral"
  const char* arguments;  // its command line, as usage shows it: "" or "FILE"
};

// The command line after the program's name, or after the figure's name.
using figure_arguments = std::span<const char* const>;

// The figure table's type: each figure once, in the order the help texts
// list them. for_each calls visit(std::type_identity<Figure>{}) for each.
template <typename... Figures>
struct figure_list {
  template <typename Visit>
  static void for_each(Visit&& visit) {
    (visit(std::type_identity<Figures>{}), ...);
  }
};
