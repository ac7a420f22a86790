#pragma once

#include "calc/DesignStorm.h"

class Session;

// The depth–duration curve of a design storm for the selected city at return period P (years) and
// duration D (min): the formula is the one the main calculation takes for P and t = D (the automatic
// choice, the selected formula or the main formula only, as the intensity is determined), and its
// parameters are those it has at that P and t. The selection is left as it was found.
// Throws LanhengError naming why there is no curve: a city whose intensities come from a stored
// table, no formula holding for t = D, a P the calculation refuses, a formula that does not evaluate.
StormCurve SessionStormCurve(Session &session, double P, double duration_min);

// ChicagoStorm over SessionStormCurve, after the parameters are checked (so that a refused D, Δt
// or r is named before any calculation runs).
DesignStorm SessionDesignStorm(Session &session, const StormParameters &parameters);

// For a city whose return periods come from its list (calc_type 4):
// "本地区的公式只有以下重现期：2、5、10（年）" when P is none of them; empty otherwise and for every other
// city.
QString StormPeriodProblem(const Session &session, double P);
