#pragma once

#include <QFont>

// The program's window font: 12-pixel "微软雅黑", or the CJK sans-serif faces that stand in for it.
QFont WindowFont();
