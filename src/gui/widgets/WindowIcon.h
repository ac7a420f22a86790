#pragma once

#include <QIcon>
#include <QList>

// The program's icon from PNG files of several sizes, each read only when a size is asked for, and
// by the PNG reader alone. QIcon::addFile reads every file at once and probes every image format
// plug-in of Qt (loading Qt Svg and libjpeg) to learn that a .png is a PNG: about 7 % of the
// window's start under perf, for sizes that most desktops never ask for.
// pathPattern holds %1 for the size, e.g. ":/icons/lanheng-%1.png".
QIcon LazyPngIcon(const QString &pathPattern, const QList<int> &sizes);
