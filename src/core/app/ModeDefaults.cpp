/*
 * Returns the input texts and captions that switching to a calculation mode writes, as a
 * ModeDefaults filled in its field order from repeat year to material caption; the null text keep
 * marks an input that the mode leaves as it is.
 */
#include "ModeDefaults.h"

ModeDefaults ModeDefaults::of(int mode)
{
    // A default-constructed QString is null, which ModeDefaults takes as "leave this input
    // unchanged".
    const QString keep;
    const QString time = QStringLiteral("降雨历时t(分钟)：");
    const QString material = QStringLiteral("管道材质：");
    switch (mode) {
    // Mode 2 matches the default except that it also writes 10.0 ‰ as the suspended-pipe slope.
    case 2:
        return {QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("1.00"), QStringLiteral("10.0"),
                QStringLiteral("10.0"), QStringLiteral("1"), QStringLiteral("1.0"), keep, keep, 3, false,
                QStringLiteral("排出管坡度(‰)："), time, material};
    case 3:
        return {QStringLiteral("3"), QStringLiteral("20"), QStringLiteral("0.65"), QStringLiteral("5.0"), keep,
                QStringLiteral("1"), keep, QStringLiteral("0.40"), QStringLiteral("0.013"), 7, true,
                QStringLiteral("坡度(‰)："), time, material};
    case 4:
        // Mode 4 keeps the pipe count, k and ditch roughness, and renames the time, slope and
        // material captions.
        return {QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("0.65"), QStringLiteral("3.0"), keep, keep,
                keep, QStringLiteral("0.40"), keep, 7, true, QStringLiteral("默认坡度(‰)："),
                QStringLiteral("地面集水t1(分钟)："), QStringLiteral("默认管道材质：")};
    // Mode 1 and any number outside 2–4 land here.
    default:
        return {QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("1.00"), QStringLiteral("10.0"), keep,
                QStringLiteral("1"), QStringLiteral("1.0"), keep, keep, 3, false, QStringLiteral("排出管坡度(‰)："),
                time, material};
    }
}
