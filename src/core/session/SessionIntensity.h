#pragma once

#include "calc/IntensityTable.h"

class Session;

// The intensity table of the selected city and formula item through the session's main calculation
// in mode 3 (室外估算), as the window would determine q for each P and t: the automatic choice of
// the formula whose conditions hold, interpolation between periods, or the stored table. The
// selected formula item is restored before every cell, so each cell is determined afresh.
IntensityTable CalculateIntensityTable(Session &session, const QList<double> &periods,
                                       const QList<double> &durations);

// Whether the calculation chooses among all the selected city's formulas by its own rule (the P and t
// conditions, interpolation or the stored table) rather than taking the selected formula.
bool CityChoosesFormula(Session &session);

// The longest duration the intensity curves of the selected city reach: 1440 min when the formula the
// calculation takes, or for an automatic city one of its formulas, states a range of t that reaches
// a whole day ("180<t≤1440min"); else 180 min. Throws LanhengError for a condition that does not
// read.
double LongestCurveDuration(Session &session);

// The durations a curve is drawn at: every minute from 5 to 180 min, then, up to `longest`, 181 min
// (so that a change of formula at 180 min shows as a step) and every 5 min from 185 min.
QList<double> CurveDurations(double longest);

// The curves of the selected city: the intensity table over CurveDurations(longest) for `periods`,
// keeping only the periods the city's formulas cover.
IntensityTable CalculateIntensityCurves(Session &session, const QList<double> &periods, double longest);
