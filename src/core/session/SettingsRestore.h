#pragma once

#include "ModeTable.h"
#include "SettingsFile.h"

class RegionSelection;

// Restoring the last run's inputs at start-up and taking them at shutdown.
//
// RestoreSettings applies the stored values to the panel's state and the selection model in the
// order the controls' handlers require, with each handler's effect:
//  1. the area-picture switch;
//  2. the mode: a mode switch with its defaults, so that the stored texts applied later win;
//  3. "只显示总公式": a change rebuilds the city's formulas;
//  4. "按内径计算";
//  5. the return period, with the entry of the return-period list equal to it;
//  6. t, k, F, ψ, the slopes and the count, each only when stored non-blank;
//  7. the ditch width and roughness, always;
//  8. the material index (beyond the list: none);
//  9. province, city and formula index, falling back to the first province or city;
//  10. a city whose periods come from a list has put its first period into P: the stored period,
//      when the list holds it, is the user's and is selected again.
// Every selection step that ends in a calculation copies the period the selection chose into P, as
// the window's calculate hook does; the calculation itself is left to the caller, which runs it once
// afterwards.
//
// Returns whether the stored region was found: false when a stored province, or the stored city
// of a province that was found, is not listed (the selection fell back to the first). After a
// start-up that could not read all of the user's formulas, such a fallback is not what the user
// had, and the caller does not save it over the stored settings.
bool RestoreSettings(const StoredSettings &stored, PanelState &panel, RegionSelection &selection);

// The values SaveSettings writes: the panel's state, the selected province, city and formula and
// the two switches of the selection model.
StoredSettings CurrentSettings(const PanelState &panel, const RegionSelection &selection);
