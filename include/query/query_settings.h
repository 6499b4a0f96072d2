// Process-wide settings of query building, set once by a program at start
// before any query is built.
#pragma once

// Added to the distance of a WITHIN or NEAR operator whose first term lies
// in a character-indexed section (the distance written plus the byte length
// of the term after the operator divided by 3, plus this). 0 unless a
// program says otherwise.
extern int ProximityDistanceOffset;
