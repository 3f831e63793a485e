// Sines and cosines of three angles at once, for the rotation part of every object matrix.
// Each result lies within one unit in the last place of the exact value, and an angle always
// gives the same bits, whichever version the machine runs.
#pragma once

// sine[i] and cosine[i] of the angles a, b, c (radians), i = 0, 1, 2. Infinite and NaN angles
// give NaN. The angles come as values, so that they are put side by side in registers rather
// than stored and loaded back whole before the stores have landed.
void SineCosine3(double a, double b, double c, double sine[3], double cosine[3]) noexcept;
