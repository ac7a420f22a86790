#pragma once

#include <QString>

// The calculation state of the main window: the inputs of one run and every result, each field
// in the unit its name ends in (_ls L/s, _m3s m³/s, _m3h m³/h, _ms m/s, _m m; intensities
// _LSha L/s·ha, _MmMin mm/min, _MmH mm/h). Slopes are in ‰, diameters in mm, times in minutes,
// the catchment area in m². Results are overwritten only when they are computed again.
struct CalcState
{
    QString Province;
    QString City;
    double A_重现期 = 0;         // return period P, years
    double A_降雨历时 = 0;       // rainfall duration t, minutes
    double A_地面集水时间t1 = 0; // surface concentration time t1, minutes
    double A_流量校正系数 = 0;   // flow correction factor k
    double A_汇水面积 = 0;       // catchment area F, m²
    double A_综合径流系数 = 0;   // composite runoff coefficient ψ
    double A_管道数量 = 0;       // pipes (or ditches) sharing the flow
    QString A_管道材质;          // pipe material, or one of the two ditch entries (DitchKind)
    bool A_按内径计算 = false;   // size pipes by their inner diameter
    double A_暴雨强度_LSha = 0;
    double A_暴雨强度_MmMin = 0;
    double A_暴雨强度_MmH = 0;
    double A_单位雨水流量_ls = 0; // k·ψ·q, L/s per ha
    double A_单位雨水流量_m3s = 0;
    double A_单位雨水流量_m3h = 0;
    double A_总雨水流量_ls = 0; // total design flow Q
    double A_总雨水流量_m3s = 0;
    double A_总雨水流量_m3h = 0;
    double A_雨水流量_ls = 0; // flow per pipe Q/n
    double A_雨水流量_m3s = 0;
    double A_雨水流量_m3h = 0;
    double A_明沟宽_m = 0;   // ditch bottom width
    double A_明沟水深_m = 0; // ditch water depth
    double A_明沟流速_ms = 0;
    double A_明沟粗糙系数 = 0; // Manning n of the ditch
    double A_明沟边坡系数 = 0; // side slope m, 0 for a rectangular ditch
    double A_明沟最大流量_ls = 0;
    double A_明沟最大流量_m3s = 0;
    double A_明沟最大流量_m3h = 0;
    bool A_横管状态 = false; // a diameter was found for the horizontal (outlet) pipe
    double A_横管坡度 = 0;   // ‰
    double A_横管流速_ms = 0;
    double A_横管排水能力_ls = 0;
    double A_横管排水能力_m3s = 0;
    double A_横管排水能力_m3h = 0;
    double A_横管管径 = 0;     // nominal diameter, mm
    double A_横管计算管径 = 0; // diameter used in the hydraulics, mm
    QString A_横管管径前缀;
    bool A_悬吊管状态 = false; // a diameter was found for the suspended pipe
    double A_悬吊管坡度 = 0;   // ‰
    double A_悬吊管流速_ms = 0;
    double A_悬吊管排水能力_ls = 0;
    double A_悬吊管排水能力_m3s = 0;
    double A_悬吊管排水能力_m3h = 0;
    double A_悬吊管管径 = 0;
    double A_悬吊管计算管径 = 0;
    QString A_悬吊管管径前缀;
    QString A_立管管径; // riser size, prefix and diameter joined
    double A_立管排水能力_ls = 0;
    bool A_是复算 = false; // the network calculation runs as a re-check
};
