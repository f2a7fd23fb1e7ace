// A figure: what the table draws, as one record that the run sequence
// drives (run_plotter.h). The spiral, the dragon curve and a G-code
// program are figures; each lives in a folder of its own and is named
// once, in the figure table (figures/figure_table.cmake), from which the
// build, the preview, the help texts and the tests take it.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>

#include "machine_config.h"
#include "motion_state.h"

struct figure_name {
  const char* figure;     // as plotpreview names it: "spiral"
  const char* program;    // the plotter that draws it: "spiralplot"
  const char* what;       // for the help texts: "an elliptical spiral"
  const char* arguments;  // its command line, as usage shows it: "" or "FILE"
};

// The command line after the program's name, or after the figure's name.
using figure_arguments = std::span<const char* const>;

// A figure's record: a type path (its parameters and the state of its
// walk) and its steps, in the order of a run. prepare comes before the
// port is touched (the spiral and the dragon ignore their arguments);
// dialogue gives back the entered delay; setup comes after the
// confirmation and motion_setup. A refusal at any step ends the run with
// end_run (run_exit.h), which does not return.
template <typename Figure>
concept figure = requires(typename Figure::path& path, const typename Figure::path& walked,
                          figure_arguments arguments, const motion_state& motion) {
  Figure::prepare(path, arguments);
  { Figure::dialogue(path) } -> std::same_as<std::int32_t>;
  Figure::setup(path, motion);
  Figure::closing(walked, motion);  // the closing progress line
};

// The walk: every segment to a stepping rule (step_engine.h or
// exact_step.h), its target in motor steps from the start, never in
// millimetres; progress lines only when the output is on the table.
template <typename Figure, typename Output>
concept walks_through = figure<Figure> && requires(Output& out, typename Figure::path& path,
                                                   motion_state& motion) {
  Figure::walk(out, path, motion);
};

// Optional: a figure that switches the drivers on itself, in place of the
// plotters' power-up (every line low, then the on lines high). A G-code
// run taken up again writes only what it needs, so that the drivers hold
// the position the stopped run left.
template <typename Figure, typename Output>
concept powers_up_itself = figure<Figure> && requires(Output& out, typename Figure::path& path) {
  Figure::power_up(out, path);
};

// Optional: a figure that takes the calibration as soon as it is read,
// before its dialogue (a G-code run plans its speeds in the calibration's
// steps).
template <typename Figure>
concept reads_the_calibration =
    figure<Figure> && requires(typename Figure::path& path, const machine_config& config) {
      Figure::calibration_read(path, config);
    };

// Optional: a figure that prints totals of its own at the end of a run on
// the table, in place of the pacing total (a planned G-code run's planned
// and actual duration).
template <typename Figure>
concept prints_its_own_totals =
    figure<Figure> && requires(const typename Figure::path& walked, const motion_state& motion) {
      Figure::print_totals(walked, motion);
    };

// A row of the figure table: the figure's record and its name.
template <figure Figure, const figure_name& Name>
struct table_figure {
  using type = Figure;
  static constexpr const figure_name& name = Name;
};

// The figure table's type: each row once, in the order the help texts
// list them. for_each calls visit(row) for each, with a table_figure.
template <typename... Rows>
struct figure_list {
  template <typename Visit>
  static void for_each(Visit&& visit) {
    (visit(Rows{}), ...);
  }
};
