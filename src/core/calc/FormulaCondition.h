#pragma once

#include <QString>

// The conditions a catalogue formula holds under: single conditions on P and t joined by "|", each
// a letter, one comparison sign and a number ("P=1", "T≤180", "T>180").

// The number of a single condition, after its letter and sign. Throws LanhengError when it does not
// read.
double ConditionNumber(const QString &single);

// Whether every single condition holds for P and t; an empty condition always holds. Throws
// LanhengError for a condition whose number does not read.
bool ConditionHolds(const QString &condition, double P, double t);

// Whether the condition speaks of t at all and all its conditions on t hold for t, whatever P is.
// A formula without a condition on t claims no range of durations. Throws as ConditionHolds.
bool ConditionAllowsDuration(const QString &condition, double t);
