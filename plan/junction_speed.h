// The speed at which the tool may pass the corner between two moves.
//
// A stepper table cannot round a corner: at the corner the direction
// changes at once, and each axis's speed jumps by its share of the change.
// The rule small controllers use bounds that jump by a model: imagine a
// circular arc tangent to both moves whose middle passes the corner at a
// distance delta (the junction deviation). The corner may be taken at the
// speed at which that arc would need no more than the acceleration, v² = a r.
// With theta the angle inside the corner (pi for no turn, 0 for a
// reversal), the arc's radius is r = delta sin(theta/2) / (1 - sin(theta/2)),
// so a straight continuation is unlimited and a reversal must stop. The
// acceleration is the greatest along the direction of the velocity's change,
// the difference of the two tangents.
#pragma once

#include "plan_records.h"

// The corner's speed limit; infinity when the moves continue straight.
double junction_speed(plan_direction arriving, plan_direction leaving, const motion_limits& limits);
