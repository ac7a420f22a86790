#pragma once

// How the intensity of an automatic-choice city is found: the `calc_type` of its `autocity` row.
namespace AutoCityType {
inline constexpr int None = 0;          // no autocity row: the selected formula
inline constexpr int Interpolation = 1; // the formula of the return period, else interpolated in P
inline constexpr int Conditions = 2;    // the first formula whose P and t conditions hold
inline constexpr int StoredTable = 3;   // the intensity stored for whole-number P and t, else as 2
inline constexpr int PeriodList = 4;    // as 2, P chosen from the list of the formulas' periods
} // namespace AutoCityType
