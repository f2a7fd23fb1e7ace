// Programs as three common CAM tools write them, read move for move: the
// words around the drawing (program names, tool changes and length offsets,
// reference returns, Z moves, spindle and coolant, stops) move nothing, and
// every X/Y move is one move of the table.
//
// Each program is written for these tests, with a drawing of its own, in
// the layout of a public file of that tool's output, line for line. Those
// files state no licence in their repositories; nothing of them is copied
// beyond the form of their lines.
#include <gtest/gtest.h>

#include <string>

#include "gcode_reader.h"
#include "move_text.h"

namespace {

struct cam_program {
  const char* tool;
  const char* text;
  const char* moves;
  const char* ignored;  // the summary's ignored words, in order
};

// Autodesk Fusion 360, its LinuxCNC-style post for a hobby mill: layout of
// github.com/SafetyDav3/cnc-sprayer, spray-programs/fusion-inch.nc (here in
// millimetres and without the vertical lead-in arcs, a toolpath setting).
constexpr cam_program fusion = {
    "Fusion 360",
    "(1001)\n"
    "(T1 D=3.175 CR=0. - ZMIN=-1. - FLAT END MILL)\n"
    "G90 G94 G91.1 G40 G49 G17\n"
    "G21\n"
    "G28 G91 Z0.\n"
    "G90\n"
    "\n"
    "(2D CONTOUR1)\n"
    "T1 M6\n"
    "S12000 M3\n"
    "G17 G90 G94\n"
    "G54\n"
    "G0 X-1.588 Y5.\n"
    "G43 Z15. H1\n"
    "G0 Z5.\n"
    "G1 Z1. F333.3\n"
    "Z-1.\n"
    "Y25. F1000.\n"
    "G2 X5. Y31.588 I6.588 J0.\n"
    "G1 X35.\n"
    "G2 X41.588 Y25. I0. J-6.588\n"
    "G1 Y5.\n"
    "G2 X35. Y-1.588 I-6.588 J0.\n"
    "G1 X5.\n"
    "G2 X-1.588 Y5. I0. J6.588\n"
    "G1 Z1.\n"
    "G0 Z15.\n"
    "G17\n"
    "\n"
    "M5\n"
    "G28 G91 Z0.\n"
    "G90\n"
    "G28 G91 X0. Y0.\n"
    "G90\n"
    "M30\n",
    "R 13 -1.588,5; L 18 -1.588,25; CW 19 5,31.588@5,25; L 20 35,31.588; "
    "CW 21 41.588,25@35,25; L 22 41.588,5; CW 23 35,-1.588@35,5; L 24 5,-1.588; "
    "CW 25 -1.588,5@5,5; R 33 0,0; ",
    "Z 8, F 2, S 1, T 1, H 1, M3 1, M5 1, M6 1"};

// FreeCAD's Path workbench, its grbl post: layout of
// github.com/SergeyPopovGit/CNC, Cicloid_Gear/Ecscentrick_0.5_8_12_mm_slote_33MM_cut.nc
// (arcs carry K, the tool change is a comment).
constexpr cam_program freecad = {
    "FreeCAD",
    "(Exported by FreeCAD)\n"
    "(Post Processor: grbl_post)\n"
    "(Output Time:2025-05-04 10:11:12.131415)\n"
    "(Begin preamble)\n"
    "G17 G90\n"
    "G21\n"
    "(Begin operation: G54)\n"
    "(Path: G54)\n"
    "G54\n"
    "G0 Z5.000\n"
    "(Finish operation: G54)\n"
    "(Begin operation: TC: Endmill)\n"
    "(Path: TC: Endmill)\n"
    "(TC: Endmill)\n"
    "(Begin toolchange)\n"
    "( M6 T2 )\n"
    "M3 S10000\n"
    "(Finish operation: TC: Endmill)\n"
    "(Begin operation: Profile)\n"
    "(Path: Profile)\n"
    "(Profile)\n"
    "(Compensated Tool Path. Diameter: 3.0)\n"
    "G0 Z5.000\n"
    "G0 X11.500 Y0.000\n"
    "G0 Z3.000\n"
    "G1 X11.500 Y0.000 Z-1.000 F100.000\n"
    "G3 X-11.500 Y0.000 Z-1.000 I-11.500 J0.000 K0.000 F200.000\n"
    "G3 X11.500 Y0.000 Z-1.000 I11.500 J-0.000 K0.000 F200.000\n"
    "G1 X11.500 Y5.000 Z-1.000 F200.000\n"
    "G0 Z5.000\n"
    "G0 Z5.000\n"
    "(Finish operation: Profile)\n"
    "(Begin postamble)\n"
    "M5\n"
    "G17 G90\n"
    "M2\n",
    "R 24 11.5,0; L 26 11.5,0; CCW 27 -11.5,0@0,0; CCW 28 11.5,0@0,0; L 29 11.5,5; ",
    "Z 9, F 4, S 1, K 2, M3 1, M5 1"};

// pcb2gcode, a drill file: layout of github.com/cloudymike/scadexamples,
// circuitbox/Drill_NPTH_Through.nc (the drill changes stop the program).
constexpr cam_program pcb2gcode = {
    "pcb2gcode",
    "( pcb2gcode 2.5.0 )\n"
    "( Software-independent Gcode )\n"
    "\n"
    "( This file uses 2 drill bit sizes. )\n"
    "( Bit sizes: [1mm] [3.2mm] )\n"
    "\n"
    "G94       (Millimeters per minute feed rate.)\n"
    "G21       (Units == Millimeters.)\n"
    "G90       (Absolute coordinates.)\n"
    "G00 S10000     (RPM spindle speed.)\n"
    "\n"
    "G00 Z5.00000 (Retract)\n"
    "T1\n"
    "M5      (Spindle stop.)\n"
    "G04 P1.00000\n"
    "(MSG, Change tool bit to drill size 1mm)\n"
    "M0      (Temporary machine stop.)\n"
    "M3      (Spindle on clockwise.)\n"
    "G0 Z1.00000\n"
    "G04 P1.00000\n"
    "\n"
    "G1 F25.00000\n"
    "G0 X2.54000 Y2.54000\n"
    "G1 Z-1.80000\n"
    "G1 Z1.00000\n"
    "G0 X5.08000 Y2.54000\n"
    "G1 Z-1.80000\n"
    "G1 Z1.00000\n"
    "\n"
    "G00 Z5.00000 (Retract)\n"
    "T2\n"
    "M5      (Spindle stop.)\n"
    "G04 P1.00000\n"
    "(MSG, Change tool bit to drill size 3.2mm)\n"
    "M0      (Temporary machine stop.)\n"
    "M3      (Spindle on clockwise.)\n"
    "G0 Z1.00000\n"
    "G04 P1.00000\n"
    "\n"
    "G1 F25.00000\n"
    "G0 X-3.50000 Y30.00000\n"
    "G1 Z-1.80000\n"
    "G1 Z1.00000\n"
    "\n"
    "G00 Z5.000 ( All done -- retract )\n"
    "\n"
    "M5      (Spindle off.)\n"
    "G04 P1.000000\n"
    "M9      (Coolant off.)\n"
    "M2      (Program end.)\n",
    "D 15 1; M0 17 0,0; D 20 1; R 23 2.54,2.54; R 26 5.08,2.54; D 33 1; M0 35 5.08,2.54; "
    "D 38 1; R 41 -3.5,30; D 48 1; ",
    "Z 11, F 2, S 1, T 2, M3 2, M5 3, M9 1"};

std::string ignored_words(const gcode_summary& summary) {
  std::string text;
  for (int k = 0; k < static_cast<int>(ignored_word::count); ++k) {
    if (summary.ignored[k] > 0) {
      text += (text.empty() ? "" : ", ") + std::string(ignored_word_names[k]) + " " +
              std::to_string(summary.ignored[k]);
    }
  }
  return text;
}

}  // namespace

TEST(CamPrograms, ReadMoveForMove) {
  for (const cam_program& program : {fusion, freecad, pcb2gcode}) {
    SCOPED_TRACE(program.tool);
    const gcode_reading reading = read_gcode_text(program.text, "cam.nc");
    ASSERT_EQ(reading.error, "");
    EXPECT_EQ(moves_of(reading.program), program.moves);
    EXPECT_EQ(ignored_words(reading.program.summary), program.ignored);
    EXPECT_TRUE(reading.program.summary.ended_by_code);
  }
}
