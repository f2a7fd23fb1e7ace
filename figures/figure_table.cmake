# The figure table: every figure the table draws, once, in the order the
# help texts list them. A figure lives in the folder named after its
# program (motion/figure.h says what its record supplies); its line here
# gives it to the build, the Windows package, the preview, its help and the
# tests.
#
#                program     figure  record         for the help texts      command line
steptable_figure(spiralplot  spiral  spiral_figure  "an elliptical spiral"  "")
steptable_figure(dragonplot  dragon  dragon_figure  "a dragon curve"        "")
steptable_figure(gcodeplot   gcode   gcode_figure   "a G-code program"      "FILE")
