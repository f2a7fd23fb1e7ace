// The tool's path as an SVG picture: frame, grid, strokes, travel and markers.
#include "svg_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace pathreplay {
namespace {

// Pixels for the longer side of the whole view, text margins included; the shorter side follows
// from the same scale.
constexpr int longest_side_px = 900;

// The largest coordinate, in units of the path's last decimal place: the
// pen's moves between two of them still fit 64 bits.
constexpr double largest_coordinate = 0x1p62;

// Dividing by the larger side gives both axes one scale: a view of 180 by 90 mm gets 5 pixels per
// millimetre, hence 900 by 450. A tiny view can make the quotient infinite, which picture_fault_of
// tests for.
double pixels_per_mm(const picture_layout& layout) {
  return longest_side_px / std::max(layout.view.right - layout.view.left,
                                    layout.view.top - layout.view.bottom);
}

// The first axis whose least or largest coordinate, in units of the last
// of `decimals` places, is not below largest_coordinate.
std::optional<axis> axis_beyond_coordinates(const step_path& path, mm_per_step scale,
                                            int decimals) {
  // With 3 decimals one millimetre is 1000 units, so the limit lies near 4.6e15 mm. The test is
  // done in doubles, before llround turns a coordinate into an integer.
  const double per_mm = std::pow(10.0, decimals);
  const auto beyond = [&](std::int64_t low, std::int64_t high, double mm_per_step) {
    const double low_mm = static_cast<double>(low) * mm_per_step;
    const double high_mm = static_cast<double>(high) * mm_per_step;
    // Written as a negated "less than" so that a NaN counts as beyond the limit; a plain ">="
    // would let it through.
    return !(std::fabs(low_mm) * per_mm < largest_coordinate &&
             std::fabs(high_mm) * per_mm < largest_coordinate);
  };
  // X is tested first, so when both axes are too large the fault names X.
  if (beyond(path.low().x, path.high().x, scale.x)) {
    return axis::x;
  }
  if (beyond(path.low().y, path.high().y, scale.y)) {
    return axis::y;
  }
  return std::nullopt;
}

// A length or coordinate in millimetres for an attribute: 6 significant
// digits are plenty for a picture.
std::string number(double value) {
  // The longest texts, such as "-1.23457e-300", have 13 characters and fit easily.
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value + 0.0);  // no "-0"
  return text;
}

// A grid line's label, with the decimals the spacing needs.
std::string label(double value, double grid) {
  // A grid of 0.2 has a logarithm of about -0.7, whose floor -1 gives one decimal; a grid of 20
  // gives none. The 1e-9 keeps a power of ten whose logarithm falls a hair below a whole number
  // from getting one decimal too many.
  const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(grid) + 1e-9)));
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string result = text;
  // A text made only of minus, zeros and point is zero. The minus arises because ceil of a small
  // negative number is -0, and %f prints that sign.
  if (result.find_first_not_of("-0.") == std::string::npos) {
    result = "0";  // not "-0"
  }
  return result;
}

// The layout's boxes have y upwards, SVG has it downwards. A rectangle's y attribute is its upper
// edge, so it takes svg_y of the box's top, not of its bottom.
double svg_y(double y_mm) { return -y_mm; }

// Collects the text and hands it out in pieces of about 64 KiB.
class chunked_output {
 public:
  explicit chunked_output(const std::function<void(std::string_view)>& out) : out_(out) {}
  // A copy would hold the same waiting text and hand it out a second time when destroyed.
  chunked_output(const chunked_output&) = delete;
  chunked_output& operator=(const chunked_output&) = delete;
  // The last piece leaves here. Text that others send straight to the same function comes in the
  // right order only if this object is destroyed, or flushed, first.
  ~chunked_output() { flush(); }

  chunked_output& operator<<(std::string_view text) {
    buffer_ += text;
    // The size is tested after appending, so a piece may exceed 64 KiB by part of the last text;
    // no text is split.
    if (buffer_.size() >= 64 * 1024) {
      flush();
    }
    return *this;
  }
  void flush() {
    if (!buffer_.empty()) {
      out_(buffer_);
      buffer_.clear();
    }
  }

 private:
  // Only a reference is kept, so the caller's function must outlive this object.
  const std::function<void(std::string_view)>& out_;
  std::string buffer_;
};

// The path elements and the legend share these two colours, so a change here keeps them in
// agreement.
constexpr const char* stroke_colour = "#1f4e9c";
constexpr const char* travel_colour = "#e66101";

// One <path> element of the stretches of `part`; none when the path has no
// such stretch.
void write_path_element(const step_path& path, mm_per_step scale, path_part part,
                        const std::string& style,
                        const std::function<void(std::string_view)>& out) {
  // The inner comparison asks for tool_down true when drawn is wanted and false when travel is.
  // The whole path is never skipped: even without stretches it gives an element holding "M0 0".
  const bool any = part == path_part::whole ||
                   std::any_of(path.stretches().begin(), path.stretches().end(),
                               [&](const stretch& s) { return s.tool_down == (part == path_part::drawn); });
  if (!any) {
    return;
  }
  out("<path " + style + " d=\"");
  // write_path_data buffers in a collector of its own, emptied when it returns, so the data is out
  // before the closing quote follows.
  write_path_data(path, scale, path_decimals(scale), out, part);
  out("\"/>\n");
}

}  // namespace

mm_box path_extent(const step_path& path, mm_per_step scale) {
  const double x1 = static_cast<double>(path.low().x) * scale.x;
  const double x2 = static_cast<double>(path.high().x) * scale.x;
  const double y1 = static_cast<double>(path.low().y) * scale.y;
  const double y2 = static_cast<double>(path.high().y) * scale.y;
  // A negative scale swaps the ends: steps 0 to 4 at -0.5 mm reach from 0 to -2 mm, and min and
  // max put -2 on the left.
  return {std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2)};
}

double grid_spacing(double span) {
  // The negated test also catches NaN. Without this return the logarithm below would get a value
  // it cannot turn into a spacing.
  if (!(span > 0.0) || !std::isfinite(span)) {
    return 1.0;
  }
  // Aims at six spacings: a span of 110 gives raw 18.3, power 10 and fraction 1.83, so the grid is
  // 20 mm.
  const double raw = span / 6.0;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double fraction = raw / power;
  // With these cuts the span holds between 4.2 spacings (fraction 3.5 raised to 5) and just under
  // 10.5 (nearly 3.5 lowered to 2). A fraction from 7.5 up moves to the next power of ten.
  const double nice = fraction < 1.5 ? 1.0 : fraction < 3.5 ? 2.0 : fraction < 7.5 ? 5.0 : 10.0;
  return nice * power;
}

picture_layout layout_picture(const mm_box& extent) {
  double width = extent.right - extent.left;
  double height = extent.top - extent.bottom;
  double larger = std::max(width, height);
  if (!(larger > 0.0)) {
    larger = 1.0;  // a path that never moved: a millimetre around its point
  }
  // A line along one axis still gets some breadth, and the text above
  // the frame the width it needs.
  width = std::max(width, 0.75 * larger);
  // Both minimums come from the extent's larger side: a 100 mm line along X gets a height of 5 mm,
  // one along Y a width of 75 mm.
  height = std::max(height, 0.05 * larger);
  // The centre is that of the extent itself, so the breadth added above spreads equally to both
  // sides.
  const double centre_x = (extent.left + extent.right) / 2.0;
  const double centre_y = (extent.bottom + extent.top) / 2.0;
  const double span = std::max(width, height);
  const double margin = 0.05 * span;

  picture_layout layout;
  // Text, stroke and margin are fixed fractions of the span, so a path of 1 mm and one of 1 m give
  // pictures with the same proportions.
  layout.text = 0.025 * span;
  layout.stroke = span / 450.0;
  // The spacing is chosen for the frame's longer side with its margins: a 100 mm span counts as
  // 110.
  layout.grid = grid_spacing(span + 2.0 * margin);
  layout.frame = {centre_x - width / 2.0 - margin, centre_x + width / 2.0 + margin,
                  centre_y - height / 2.0 - margin, centre_y + height / 2.0 + margin};
  // Room for the Y labels on the left, the X labels below, the title above.
  layout.view = {layout.frame.left - 5.0 * layout.text, layout.frame.right + 1.5 * layout.text,
                 layout.frame.bottom - 2.0 * layout.text, layout.frame.top + 3.4 * layout.text};
  // For an extent of 100 by 100 mm the text is 2.5 mm, the frame 110 by 110 and the view 126.25 by
  // 123.5, which gives a picture of 900 by 880 pixels.
  const double view_width = layout.view.right - layout.view.left;
  const double view_height = layout.view.top - layout.view.bottom;
  const double px_per_mm = pixels_per_mm(layout);
  layout.width_px = std::max(1, static_cast<int>(std::lround(view_width * px_per_mm)));
  layout.height_px = std::max(1, static_cast<int>(std::lround(view_height * px_per_mm)));
  return layout;
}

std::optional<picture_fault> picture_fault_of(const step_path& path, mm_per_step scale) {
  // Tested with the same path_decimals that write_path_element uses, so a path passed here is not
  // refused later by write_path_data, halfway through a document.
  if (const auto along = axis_beyond_coordinates(path, scale, path_decimals(scale))) {
    return picture_fault{*along, true};
  }
  const picture_layout layout = layout_picture(path_extent(path, scale));
  if (!std::isfinite(pixels_per_mm(layout))) {
    // When both steps have the same size, X is named.
    return picture_fault{std::fabs(scale.x) <= std::fabs(scale.y) ? axis::x : axis::y, false};
  }
  return std::nullopt;
}

std::string extent_in_steps(const step_path& path, axis a) {
  const bool x = a == axis::x;
  return "from " + std::to_string(x ? path.low().x : path.low().y) + " to " +
         std::to_string(x ? path.high().x : path.high().y) + " steps";
}

std::string picture_fault_text(const picture_fault& fault, const step_path& path) {
  const std::string letter = fault.along == axis::x ? "x" : "y";
  if (!fault.too_large) {
    return "steps" + letter + " and mm" + letter +
           " give a path too small to draw in finite pixels per millimetre";
  }
  return "mm" + letter + " is too large to draw: the path's extent along " +
         (fault.along == axis::x ? "X" : "Y") + ", " + extent_in_steps(path, fault.along) +
         ", is beyond the picture's coordinates";
}

int path_decimals(mm_per_step scale) {
  const double step = std::min(std::fabs(scale.x), std::fabs(scale.y));
  int decimals = 0;
  double quantum = 1.0;
  // A step of 0.013 mm has a quarter of 0.00325, so the loop stops at 0.001 with 3 decimals. A
  // step of 4 mm or more needs none, and a step of zero runs up to the limit of 6.
  while (decimals < 6 && quantum > step / 4.0) {
    ++decimals;
    quantum /= 10.0;
  }
  return decimals;
}

std::string decimal_text(std::int64_t count, int decimals) {
  // The sign is removed in unsigned arithmetic, because the lowest 64-bit integer has no positive
  // counterpart in the signed type.
  std::string digits = std::to_string(count < 0 ? -static_cast<std::uint64_t>(count)
                                                 : static_cast<std::uint64_t>(count));
  // Zeros are put in front until one digit is left before the point: 13 with 3 decimals becomes
  // "0013", split into "0" and "013".
  if (static_cast<int>(digits.size()) <= decimals) {
    digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
  }
  std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
  std::string fraction = digits.substr(whole.size());
  // Only the fraction loses its trailing zeros, so 2000 with no decimals stays "2000", while 2000
  // with 3 becomes "2".
  while (!fraction.empty() && fraction.back() == '0') {
    fraction.pop_back();
  }
  // The leading zero goes only if a fraction follows; a count of 0 must still give "0", not an
  // empty text.
  if (whole == "0" && !fraction.empty()) {
    whole.clear();  // ".013"
  }
  std::string text = count < 0 ? "-" : "";
  text += whole;
  if (!fraction.empty()) {
    text += '.';
    text += fraction;
  }
  return text;
}

void write_path_data(const step_path& path, mm_per_step scale, int decimals,
                     const std::function<void(std::string_view)>& out, path_part part) {
  // Refused before the collector exists, so out has received nothing when this throws. The range
  // of decimals is tested first because the second test scales by it.
  if (decimals < 0 || decimals > 6 || axis_beyond_coordinates(path, scale, decimals)) {
    throw std::invalid_argument("the path cannot be drawn at this scale and decimals");
  }
  chunked_output svg(out);
  const double per_mm = std::pow(10.0, decimals);
  // The pen's position in units of the last decimal place, y upwards.
  std::int64_t pen_x = 0;
  std::int64_t pen_y = 0;
  // Targets are rounded from the running step totals, not move by move. Three steps of 0.0333 mm
  // at 3 decimals reach 33, 67 and 100 units, written as .033, .034 and .033; rounding each alone
  // would end at .099.
  std::int64_t steps_x = 0;
  std::int64_t steps_y = 0;
  bool drawing = part == path_part::whole;  // the data's last point is the pen's
  if (drawing) {
    svg << "M0 0";
  }
  for (const stretch& s : path.stretches()) {
    const bool wanted = part == path_part::whole || s.tool_down == (part == path_part::drawn);
    // The skipped stretches moved the pen without writing anything, so a relative h or v would
    // start from the wrong place. The absolute move gives the position before this stretch is
    // added.
    if (wanted && !drawing) {
      svg << "M" << decimal_text(pen_x, decimals) << " " << decimal_text(-pen_y, decimals);
    }
    // Must follow the test above, which needs the previous stretch's state. A skipped stretch
    // clears it, so the next wanted run begins with its own "M".
    drawing = wanted;
    if (s.along == axis::x) {
      steps_x += s.steps;
      const auto target = std::llround(static_cast<double>(steps_x) * scale.x * per_mm);
      if (wanted) {
        svg << "h" << decimal_text(target - pen_x, decimals);
      }
      // Moved for skipped stretches too, so that the next absolute move starts where the tool
      // really is.
      pen_x = target;
    } else {
      steps_y += s.steps;
      const auto target = std::llround(static_cast<double>(steps_y) * scale.y * per_mm);
      if (wanted) {
        // The difference is taken the other way round than for X: going up from 0 to 1490 units at
        // 3 decimals writes "v-1.49".
        svg << "v" << decimal_text(pen_y - target, decimals);  // SVG's y runs down
      }
      pen_y = target;
    }
  }
}

std::string xml_escaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    // An apostrophe passes unchanged, so an attribute holding this text has to be delimited by
    // double quotes.
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        // Tabs and line breaks become "?" like the other control characters. Without the cast, a
        // platform with signed char would see the bytes of multi-byte UTF-8 letters as negative
        // and replace them as well.
        escaped += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    }
  }
  return escaped;
}

void write_picture(const step_path& path, mm_per_step scale, std::string_view title,
                   const std::function<void(std::string_view)>& out) {
  if (picture_fault_of(path, scale)) {
    throw std::invalid_argument("the path cannot be drawn at this scale");
  }
  const mm_box extent = path_extent(path, scale);
  const picture_layout layout = layout_picture(extent);
  const mm_box& frame = layout.frame;
  const mm_box& view = layout.view;
  const std::string text_size = number(layout.text);
  {
    // The block ends this collector's life before the path elements, which go straight to out;
    // otherwise the buffered head of the document could come after them.
    chunked_output svg(out);
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << std::to_string(layout.width_px)
        << "\" height=\"" << std::to_string(layout.height_px) << "\" viewBox=\""
        << number(view.left) << " " << number(svg_y(view.top)) << " "
        << number(view.right - view.left) << " " << number(view.top - view.bottom) << "\">\n"
        << "<title>" << xml_escaped(title) << "</title>\n"
        << "<rect x=\"" << number(view.left) << "\" y=\"" << number(svg_y(view.top))
        << "\" width=\"" << number(view.right - view.left) << "\" height=\""
        << number(view.top - view.bottom) << "\" fill=\"#ffffff\"/>\n";

    // The grid, its labels below and to the left of the frame.
    std::string lines;
    // Lines and labels are gathered in one pass but written apart: the lines form a single path
    // element, the labels a text group that shares one font and colour.
    std::string labels;
    const double grid = layout.grid;
    // Counting whole multiples keeps rounding errors from adding up along the grid. A frame from
    // -5 to 105 with a grid of 20 starts at ceil(-0.25), which is zero, and ends with k = 5 at
    // 100.
    for (double k = std::ceil(frame.left / grid); k * grid <= frame.right; k += 1.0) {
      const double x = k * grid;
      lines += "M" + number(x) + " " + number(svg_y(frame.top)) + "V" + number(svg_y(frame.bottom));
      labels += "<text x=\"" + number(x) + "\" y=\"" +
                number(svg_y(frame.bottom - 1.2 * layout.text)) +
                "\" text-anchor=\"middle\">" + label(x, grid) + "</text>\n";
    }
    // The Y labels end 0.4 text heights left of the frame, with baselines 0.35 below their lines
    // so that the digits sit about level with them.
    for (double k = std::ceil(frame.bottom / grid); k * grid <= frame.top; k += 1.0) {
      const double y = k * grid;
      lines += "M" + number(frame.left) + " " + number(svg_y(y)) + "H" + number(frame.right);
      labels += "<text x=\"" + number(frame.left - 0.4 * layout.text) + "\" y=\"" +
                number(svg_y(y - 0.35 * layout.text)) + "\" text-anchor=\"end\">" +
                label(y, grid) + "</text>\n";
    }
    // SVG paints in document order, so the frame written after the grid covers the ends of its
    // lines, and the path comes over both.
    svg << "<path d=\"" << lines << "\" fill=\"none\" stroke=\"#d8d8d8\" stroke-width=\""
        << number(layout.stroke) << "\"/>\n"
        << "<rect x=\"" << number(frame.left) << "\" y=\"" << number(svg_y(frame.top))
        << "\" width=\"" << number(frame.right - frame.left) << "\" height=\""
        << number(frame.top - frame.bottom) << "\" fill=\"none\" stroke=\"#909090\" stroke-width=\""
        << number(layout.stroke) << "\"/>\n"
        << "<g font-family=\"sans-serif\" font-size=\"" << text_size << "\" fill=\"#505050\">\n"
        << labels << "</g>\n";
  }
  const std::string stroke_style = "fill=\"none\" stroke=\"" + std::string(stroke_colour) +
                                   "\" stroke-width=\"" + number(layout.stroke) +
                                   "\" stroke-linejoin=\"round\" stroke-linecap=\"round\"";
  // Without a lift one element holds all stretches and no dashed style is needed.
  if (!path.lift_seen()) {
    write_path_element(path, scale, path_part::whole, stroke_style, out);
  } else {
    // The travel under the strokes, so that it never hides one.
    const std::string travel_style =
        "fill=\"none\" stroke=\"" + std::string(travel_colour) + "\" stroke-width=\"" +
        number(layout.stroke) + "\" stroke-dasharray=\"" + number(3.0 * layout.stroke) + " " +
        number(2.0 * layout.stroke) + "\"";
    write_path_element(path, scale, path_part::travel, travel_style, out);
    write_path_element(path, scale, path_part::drawn, stroke_style, out);
  }

  // Collects the rest of the document; its destruction at the end of the function sends out the
  // closing tags.
  chunked_output svg(out);
  const step_point end = path.end();
  const double end_x = static_cast<double>(end.x) * scale.x;
  const double end_y = static_cast<double>(end.y) * scale.y;
  // Half the side of the end's square and the full radius of the start's circle; tied to the text
  // height, it keeps its size on screen at any scale.
  const double marker = 0.35 * layout.text;
  // The start is drawn over the end. Where the two would overlap (a path
  // that returns to its start), the start shrinks so that the end's square
  // still shows around it.
  const bool ends_near_start =
      std::abs(end_x) < 2.0 * marker && std::abs(end_y) < 2.0 * marker;
  // With text of 2.5 mm the marker is 0.875; an end less than 1.75 mm from the origin on both axes
  // shrinks the circle to 0.48, inside the square's half side.
  const double start_radius = ends_near_start ? 0.55 * marker : marker;
  // Built from numbers and fixed words alone, so unlike the title it goes out without xml_escaped.
  std::string extent_text = "X " + number(extent.left) + " to " + number(extent.right) +
                            " mm, Y " + number(extent.bottom) + " to " + number(extent.top) +
                            " mm (" + number(extent.right - extent.left) + " x " +
                            number(extent.top - extent.bottom) + " mm), grid " +
                            number(layout.grid) + " mm";
  // The escaped bytes are UTF-8, as the document's first line declares. A hex escape takes in
  // every hex digit after it, so the character that follows each one must not be such a digit;
  // here it is "<".
  const std::string lift_legend =
      path.lift_seen() ? "<tspan fill=\"" + std::string(stroke_colour) +
                             "\">\xe2\x94\x81</tspan> drawn  <tspan fill=\"" + travel_colour +
                             "\">\xe2\x94\x84</tspan> travel  "
                       : std::string();
  // The marker is subtracted after the flip, since SVG's y already runs down there and the
  // rectangle needs its upper edge.
  svg << "<rect x=\"" << number(end_x - marker) << "\" y=\"" << number(svg_y(end_y) - marker)
      << "\" width=\"" << number(2.0 * marker) << "\" height=\"" << number(2.0 * marker)
      << "\" fill=\"#d73027\" fill-opacity=\"0.8\"><title>end</title></rect>\n"
      << "<circle cx=\"0\" cy=\"0\" r=\"" << number(start_radius)
      << "\" fill=\"#1a9850\"><title>start</title></circle>\n"
      << "<g font-family=\"sans-serif\" font-size=\"" << text_size << "\" fill=\"#202020\">\n"
      << "<text x=\"" << number(frame.left) << "\" y=\""
      << number(svg_y(frame.top + 2.2 * layout.text)) << "\">" << xml_escaped(title)
      << "</text>\n"
      << "<text x=\"" << number(frame.right) << "\" y=\""
      << number(svg_y(frame.top + 2.2 * layout.text))
      << "\" text-anchor=\"end\">" << lift_legend << "<tspan fill=\"#1a9850\">\xe2\x97\x8f</tspan> start  "
         "<tspan fill=\"#d73027\">\xe2\x96\xa0</tspan> end</text>\n"
      << "<text x=\"" << number(frame.left) << "\" y=\""
      << number(svg_y(frame.top + 0.6 * layout.text)) << "\">" << extent_text << "</text>\n"
      << "</g>\n</svg>\n";
}

}  // namespace pathreplay
