// The picture of the tool's path: an SVG drawing in millimetres, equal
// scale on both axes, +Y upwards, with a grid of labelled lines, the start
// and the end marked and the extent written above. On a table with a lift
// the travel with the tool up is drawn apart, dashed and orange, under the
// strokes, and the legend names both. Each stretch of the path
// is one h or v move, so the drawing grows with the path's turns. No I/O:
// the text is handed out piece by piece.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "millimetres.h"
#include "replay.h"

namespace pathreplay {

// A box in millimetres, y upwards.
struct mm_box {
  double left = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  double top = 0.0;
};

// The box the path's steps reach, in millimetres.
mm_box path_extent(const step_path& path, mm_per_step scale);

struct picture_layout {
  mm_box frame;      // the grid's area: the extent with a margin
  mm_box view;       // the whole picture: the frame with room for the text
  double grid = 1.0;   // spacing of the grid lines, mm
  double stroke = 0.0; // width of the path's line, mm
  double text = 0.0;   // height of the text, mm
  int width_px = 0;    // the picture's size on screen
  int height_px = 0;
};

// The layout for a path of this extent. A path that is a point or a line
// still gets a frame of some width and height.
picture_layout layout_picture(const mm_box& extent);

// The grid spacing for a span: 1, 2 or 5 times a power of ten, giving
// about 4 to 10 lines.
double grid_spacing(double span);

// Decimal places of the path's coordinates: enough for a quarter of the
// smaller step, at most 6.
int path_decimals(mm_per_step scale);

// count / 10^decimals as the shortest decimal text: 1490 and 3 give
// "1.49", -12 and 3 "-.012", 2000 and 3 "2".
std::string decimal_text(std::int64_t count, int decimals);

// Why a path cannot be drawn at a scale: along one axis its millimetres
// are too large for the picture's numbers (a coordinate in units of its
// last decimal place must fit 62 bits), or the picture is too small to be
// measured in finite pixels per millimetre (the axis with the smaller
// millimetres per step is named).
struct picture_fault {
  axis along = axis::x;
  bool too_large = true;
};

// Nothing when the path can be drawn at this scale.
std::optional<picture_fault> picture_fault_of(const step_path& path, mm_per_step scale);

// What the fault means for the calibration, naming its fields: "mmx is too
// large to draw: ...".
std::string picture_fault_text(const picture_fault& fault, const step_path& path);

// The extent of the path along an axis, in steps, for a message: "from -2
// to 0 steps".
std::string extent_in_steps(const step_path& path, axis a);

// Which stretches a path's data holds: all of them, or those made with the
// tool down or up.
enum class path_part { whole, drawn, travel };

// The path data ("M0 0h1.49v-1.49..."), y downwards as SVG draws it. Every
// coordinate is the exact position rounded to `decimals` places, so the
// rounding never adds up along the path. A part starts each of its runs of
// stretches with an absolute move ("M1.49 -2"). Throws
// std::invalid_argument for a path that picture_fault_of says cannot be
// drawn, or decimals beyond 0 to 6.
void write_path_data(const step_path& path, mm_per_step scale, int decimals,
                     const std::function<void(std::string_view)>& out,
                     path_part part = path_part::whole);

// The whole SVG document. title names what was replayed. Throws
// std::invalid_argument, before any output, for a path that
// picture_fault_of says cannot be drawn.
void write_picture(const step_path& path, mm_per_step scale, std::string_view title,
                   const std::function<void(std::string_view)>& out);

// Text made safe inside XML character data and attribute values.
std::string xml_escaped(std::string_view text);

}  // namespace pathreplay
