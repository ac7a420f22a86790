#pragma once

#include <optional>

// The four calculation modes of the main window. The number of a mode is the Tag of its radio
// button and the value stored as "计算类型序号" in options.ini.
enum class CalcMode {
    RoofSingleOutlet = 1, // 屋面单斗重力流
    RoofMultiOutlet = 2,  // 屋面多斗重力流
    OutdoorEstimate = 3,  // 室外估算
    OutdoorDetailed = 4,  // 室外详算: the segment table
};

inline int CalcModeTag(CalcMode mode)
{
    return static_cast<int>(mode);
}

// The mode of a stored or typed number; none for a number outside 1–4.
inline std::optional<CalcMode> CalcModeFromTag(int tag)
{
    if (tag < CalcModeTag(CalcMode::RoofSingleOutlet) || tag > CalcModeTag(CalcMode::OutdoorDetailed))
        return std::nullopt;
    return static_cast<CalcMode>(tag);
}

// The two roof modes size a riser and use the flow correction factor k.
inline bool IsRoofMode(CalcMode mode)
{
    return mode == CalcMode::RoofSingleOutlet || mode == CalcMode::RoofMultiOutlet;
}
