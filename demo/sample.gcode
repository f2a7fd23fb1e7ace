%
(gcodeplot sample: a frame with rounded corners and the word G-CODE)
(written for the demo calibration, 80 steps per mm on both axes)
(size 70 x 30 mm from the tool's start at the lower left corner)
G17 G21 G90 G94 G54
G40 G49 G80
T1 M6 ; pen
S1000 M3

(frame, anticlockwise, corners of radius 5)
G0 Z2
G0 X5 Y0
G1 Z-0.5 F200
G01 X65 Y0 F600
G03 X70 Y5 I0 J5
G01 Y25
G03 X65 Y30 I-5 J0
G01 X5
G03 X0 Y25 I0 J-5
G01 Y5
G03 X5 Y0 I5 J0
G0 Z2

(G: three quarters of a circle and its bar)
G0 X11.5Y20
G1 Z-0.5
G03 X16.5 Y15 I0 J-5
G1 X12.5
G0 Z2

(dash)
G0 X19 Y15
G1 Z-0.5
G1 X23
G0 Z2

(C: half a circle by radius)
G0 X31 Y20
G1 Z-0.5
G3 X31 Y10 R5
G0 Z2

(O: a full circle, clockwise)
G0 X48 Y15
G1 Z-0.5
G02 I-5 J0
G0 Z2

(D)
G0 X51 Y10
G1 Z-0.5
G1 Y20
G2 X51 Y10 R5
G0 Z2

(E, drawn in incremental distances)
G0 X64 Y20
G1 Z-0.5
G91
G1 X-6
Y-10
X6
G90
G0 Z2
G0 X58 Y15
G1 Z-0.5
G1 X62
G0 Z2

G4 P0.5 (let the pen settle)
G0 X0Y0
M5
M30
%
