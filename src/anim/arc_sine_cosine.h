// Arc sine and arc cosine for turning matrix rows back into heading, pitch and bank.
//
// The rows of one object after another give arguments that jump across the whole of [−1, 1];
// functions that branch on the argument's range mispredict there more often than not, which
// costs more than their arithmetic. These work out every range and keep the right result with
// bit masks, so they run in the same time for every argument.
//
// Each result lies within one unit in the last place of the exact value; ±0, ±0.5 and ±1 give
// the correctly rounded angle (asin(±1) = ±π/2, acos(1) = 0, acos(−1) = π). Arguments outside
// [−1, 1] and NaN give NaN.
#pragma once

double ArcSine(double x) noexcept;
double ArcCosine(double x) noexcept;
