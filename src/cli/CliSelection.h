#pragma once

#include "calc/CalcMode.h"

#include <QList>
#include <QString>

class CliArgs;
class RegionSelection;
class Session;
struct CalcInputs;

// Choosing a province, city and formula by name on the command line, as the user picks them in
// the main window's selectors. Names not in the lists throw LanhengError.
namespace CliSelection {

// Fills the provinces from the catalogue and the custom lines already set, then selects the
// province and, unless the city is null, the city.
void selectRegion(RegionSelection &selection, const QString &province, const QString &city);
// Ticks or unticks "总公式优先" after the city is chosen, so that only the chosen city can untick it.
void applyMainFormulaOnly(RegionSelection &selection, bool checked);
// The 1-based formula number of --formula (1 when not given); not an integer is a UsageError.
int formulaNumber(const CliArgs &parsed);
// The formula items that `formulas` prints, one line each: every item with a formula (not the
// spare item "临时" of an automatic city), in the selector's order.
QList<int> formulaLineItems(const RegionSelection &selection);
// Selects the formula of the k-th line of `formulas`. With --formula given (`chosen`), an automatic
// city evaluates that formula in this run instead of choosing by P and t; without it the city
// chooses as the window does.
void selectFormulaItem(Session &session, int k, bool chosen);
// "按内径计算": on, as the window first starts, unless --by-nominal; --by-inner is accepted too.
bool byInner(const CliArgs &parsed);
// The message boxes the selection would show, on stderr.
void printMessages(RegionSelection &selection);

// The return period a command runs with. A city whose periods come from its list takes one of them:
// a given P must equal one (else LanhengError listing them) and without one the city's first period
// is taken, as the window puts it into EditRepeatYear when the city is chosen. Any other city takes
// the given P, or `fallback` (null when the command needs -P: a UsageError).
QString repeatYearFor(const RegionSelection &selection, const QString &given, const QString &fallback,
                      const QString &usage);

// The inputs of a mode as the window holds them right after switching to it: the mode's defaults,
// the design texts elsewhere (F 500, side slope 2.0), "按内径计算" off, no material yet.
CalcInputs defaultInputs(CalcMode mode);

} // namespace CliSelection
