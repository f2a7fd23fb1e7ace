#!/usr/bin/env python3
"""Figures for the curve and plotter tests, computed apart from the C++ code.

The tests compare the plotters' geometry, stepping and printed figures with
the rows this script prints. It is a second, separate implementation of the
rules the plotters follow, written from their description and not from the
C++ sources, so a fault in the C++ code does not reappear in the figures:

- the spiral: angle and radii grown by repeated addition, the target point
  cos(v) x (kx x rx) and sin(v) x (ky x ry) in motor steps, the walk going on
  while rx_max > rx;
- the dragon: the fold turn from its closed form (strip the factors of two
  from k, the turn is 0 when what is left is 1 mod 4), the heading turned a
  quarter clockwise for turn 0, counter-clockwise for turn 1, and the point
  moved by 2c along the new heading exactly when the turn undoes the one
  before it (the new heading is the one held before the previous turn);
- the stepping engine: n = the segment's length truncated, n - 1 sub-steps
  adding |ux| and |uy| to an accumulator per axis, a pulse when one exceeds
  1.0 (X before Y), the position advanced by n unit vectors;
- the pacing: 1/1 + ... + 1/(1000 x units) added in increasing order, the
  total becoming (r + total) + r after every pulse.

Python's floats are IEEE doubles, each operation is rounded once, no fused
multiply-add happens, math.sqrt is correctly rounded and math.cos and
math.sin are the C library's: the figures are the ones the plotters compute
when they keep the order of operations, bit for bit. Numbers are printed
with repr(), which reads back to the same double.

Rerun after changing a case (here and in the test that pastes its rows):
    python3 tests/curves/golden_figures.py            # every table
    python3 tests/curves/golden_figures.py NAME       # one table
and paste the printed rows into the test named above each table.
"""

import math
import sys


# --- the calibration and the stepping engine ---------------------------------

class Motion:
    def __init__(self, steps_x, mm_x, dir_x, steps_y, mm_y, dir_y, delay):
        self.kx = float(steps_x) / mm_x
        self.ky = float(steps_y) / mm_y
        self.dir_x, self.dir_y = dir_x, dir_y
        self.delay_x = delay
        ratio = self.kx / self.ky
        self.delay_y = math.trunc(delay * ratio + 0.5) if ratio >= 1.0 else delay
        self.pos_x = self.pos_y = 0.0
        self.pacing_total = 0.0
        self.segments = 0
        # pulses[axis][sign]: axis 'x' or 'y', sign '+' for a zero or
        # positive difference on that axis, '-' otherwise
        self.pulses = {'x': {'+': 0, '-': 0}, 'y': {'+': 0, '-': 0}}


_sums = {}


def pacing_delay(count):
    if count not in _sums:
        total = 0.0
        for i in range(1, count + 1):
            total = total + 1.0 / i
        _sums[count] = total
    return _sums[count]


def pace(m, units):
    r = pacing_delay(units * 1000)
    m.pacing_total = (r + m.pacing_total) + r


def step_segment(m, target_x, target_y):
    m.segments += 1
    dx = target_x - m.pos_x
    dy = target_y - m.pos_y
    length = math.sqrt(dy * dy + dx * dx)
    ux = uy = 0.0
    if length > 0.0:
        ux = dx / length
        uy = dy / length
    sign_x = '+' if dx >= 0.0 else '-'
    sign_y = '+' if dy >= 0.0 else '-'
    n = math.trunc(length)
    acc_x = acc_y = 0.0
    for _ in range(1, n):
        acc_x = acc_x + abs(ux)
        acc_y = acc_y + abs(uy)
        if acc_x > 1.0:
            acc_x = acc_x - 1.0
            m.pulses['x'][sign_x] += 1
            pace(m, m.delay_x)
        if acc_y > 1.0:
            acc_y = acc_y - 1.0
            m.pulses['y'][sign_y] += 1
            pace(m, m.delay_y)
    m.pos_x = m.pos_x + float(n) * ux
    m.pos_y = m.pos_y + float(n) * uy


# --- the spiral ----------------------------------------------------------------

class Spiral:
    def __init__(self, rx_max, ry_max, revolutions, lines_per_rev, kx, ky):
        self.rx_max = rx_max
        self.d_v = 6.283185307179586 / float(lines_per_rev)
        segments_total = lines_per_rev * revolutions
        self.d_rx = rx_max / segments_total
        self.d_ry = ry_max / segments_total
        self.origin_x = kx * 0.0
        self.origin_y = ky * 0.0
        self.kx, self.ky = kx, ky
        self.v = self.rx = self.ry = 0.0
        self.done = 0

    def goes_on(self):
        return self.rx_max > self.rx

    def advance(self):
        self.done += 1
        self.rx = self.d_rx + self.rx
        self.ry = self.d_ry + self.ry
        self.v = self.d_v + self.v

    def target(self):
        return (math.cos(self.v) * (self.kx * self.rx) + self.origin_x,
                math.sin(self.v) * (self.ky * self.ry) + self.origin_y)


def spiral_line(width, s, m):
    return ('%' + str(width) + 'd v: %9.5f x: %9.3f y: %9.3f rx: %9.3f ry: %9.3f') % (
        s.done, s.v, m.pos_x, m.pos_y, s.rx, s.ry)


def walk_spiral(s, m):
    """The whole walk; gives the progress lines and the closing line."""
    progress = []
    while s.goes_on():
        if s.done % 20 == 0:
            progress.append(spiral_line(6, s, m))
        s.advance()
        step_segment(m, *s.target())
    return progress, spiral_line(5, s, m)


# --- the dragon -----------------------------------------------------------------

def fold_turn(k):
    while k % 2 == 0:
        k //= 2
    return 0 if k % 4 == 1 else 1


class Dragon:
    def __init__(self, order, c, kx, ky):
        self.two_c = c * 2.0
        self.count = 2 ** (order + 5) if order + 5 >= 1 else 1
        self.k = 1
        self.heading, self.back = 1, 0
        self.x_mm = self.y_mm = 0.0
        self.origin_x = kx * 0.0
        self.origin_y = ky * 0.0
        self.kx, self.ky = kx, ky

    def turn(self):
        new_heading = (self.heading + 3) % 4 if fold_turn(self.k) == 0 else (self.heading + 1) % 4
        if new_heading == (self.back + 2) % 4:  # undoes the turn before
            if new_heading == 0:
                self.y_mm = self.y_mm + self.two_c
            elif new_heading == 1:
                self.x_mm = self.x_mm - self.two_c
            elif new_heading == 2:
                self.y_mm = self.y_mm - self.two_c
            else:
                self.x_mm = self.x_mm + self.two_c
        self.back = (self.heading + 2) % 4
        self.heading = new_heading

    def target(self):
        return self.x_mm * self.kx + self.origin_x, self.y_mm * self.ky + self.origin_y


def walk_dragon(d, m):
    """The whole walk; gives the printed walk: progress and closing lines."""
    printed = ''
    while d.k < d.count:
        if d.k % 128 == 0:
            printed += '%8d\n' % d.k
        d.turn()
        step_segment(m, *d.target())
        d.k += 1
    return printed + '%8d\n\n' % d.k


# --- the tables -----------------------------------------------------------------

def walk_totals(m):
    p = m.pulses
    return '{%d, %d, %d, %d, %d, %r, %r, %r}' % (
        m.segments, p['x']['+'], p['x']['-'], p['y']['+'], p['y']['-'],
        m.pos_x, m.pos_y, m.pacing_total)


# The calibration of the in-process tables: 400 steps per 5 mm on X (80
# steps/mm), 150 steps per -2.5 mm on Y (-60 steps/mm); delay 1.
TABLE_CALIBRATION = (400, 5.0, 1, 150, -2.5, 0, 1)


def spiral_targets():
    """tests/curves/spiral_test.cpp: rx 3, ry 2, 1.5 turns of 12 lines."""
    m = Motion(*TABLE_CALIBRATION)
    s = Spiral(3.0, 2.0, 1.5, 12, m.kx, m.ky)
    keep = {1, 2, 3, 6, 9, 12}
    rows = []
    while s.goes_on():
        s.advance()
        step_segment(m, *s.target())
        if s.done in keep or not s.goes_on():
            x, y = s.target()
            rows.append('{%d, %r, %r, %r, %r, %r},' % (s.done, s.v, s.rx, s.ry, x, y))
    print('// segment, v, rx, ry, target x, target y')
    print('\n'.join(rows))
    print('// the walk: segments, X+ X- Y+ Y- pulses, end position, pacing total')
    print(walk_totals(m))


def dragon_targets():
    """tests/curves/dragon_test.cpp: order -1, c 0.3."""
    m = Motion(*TABLE_CALIBRATION)
    d = Dragon(-1, 0.3, m.kx, m.ky)
    rows = []
    while d.k < d.count:
        d.turn()
        x, y = d.target()
        rows.append('{%d, %d, %d, %r, %r, %r, %r},' % (d.k, d.heading, d.back, d.x_mm, d.y_mm, x, y))
        step_segment(m, x, y)
        d.k += 1
    print('// k, heading, back, x_mm, y_mm, target x, target y')
    print('\n'.join(rows))
    print('// the walk: segments, X+ X- Y+ Y- pulses, end position, pacing total')
    print(walk_totals(m))


def spiralplot_run():
    """tests/process/spiralplot_test.cpp: stepcfg2.txt "300 5.0 1 50 2.0 0"
    (60 and 25 steps/mm, Y's delay scaled by 2.4), answers "4 3 1.5 40 1"."""
    m = Motion(300, 5.0, 1, 50, 2.0, 0, 1)
    progress, closing = walk_spiral(Spiral(4.0, 3.0, 1.5, 40, m.kx, m.ky), m)
    print('// progress lines, then the closing line')
    for line in progress + [closing]:
        print('"%s\\n"' % line)
    print('// delay_y %d; X+ X- Y+ Y- pulses; the pacing total line' % m.delay_y)
    p = m.pulses
    print('{%d, %d, %d, %d}, "\\n%12.5f\\n"' % (p['x']['+'], p['x']['-'], p['y']['+'],
                                              p['y']['-'], m.pacing_total))


def dragonplot_run():
    """tests/process/dragonplot_test.cpp: stepcfg2.txt "-300 2.0 0 100 -1.0 1"
    (-150 and -100 steps/mm, Y's delay scaled by 1.5), answers "3 0.25 3"."""
    m = Motion(-300, 2.0, 0, 100, -1.0, 1, 3)
    printed = walk_dragon(Dragon(3, 0.25, m.kx, m.ky), m)
    print('// the walk\'s lines')
    print('"%s"' % printed.replace('\n', '\\n'))
    print('// delay_y %d; segments; X+ X- Y+ Y- pulses; the pacing total line' % m.delay_y)
    p = m.pulses
    print('%d, {%d, %d, %d, %d}, "\\n%12.5f\\n"' % (m.segments, p['x']['+'], p['x']['-'],
                                                  p['y']['+'], p['y']['-'], m.pacing_total))


TABLES = {
    'spiral-targets': spiral_targets,
    'dragon-targets': dragon_targets,
    'spiralplot-run': spiralplot_run,
    'dragonplot-run': dragonplot_run,
}

if __name__ == '__main__':
    for name in sys.argv[1:] or TABLES:
        print('== %s: %s' % (name, TABLES[name].__doc__.splitlines()[0]))
        TABLES[name]()
