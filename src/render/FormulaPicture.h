#pragma once

#include "catalogue/FormulaText.h"

#include <QImage>
#include <QString>
#include <QStringList>

// The printed formula as a picture file: the symbol, the fraction and the unit drawn afresh from
// the five captions of the formula panel on white, for pasting into reports.
namespace FormulaPicture {

// The file types of the save dialog, in the order of the menu entries' tags 1–3 (BMP, JPG, PNG).
QStringList fileTypes();
// The extension of a file type ("*.png" → ".png"); index 0–2.
QString extensionOfType(int typeIndex);
// "暴雨强度公式(省-市-公式)" with the extension of the tag's type (1–3).
QString defaultName(const QString &province, const QString &city, const QString &formulaText, int tag);
// The chosen name with its extension replaced by that of the type actually chosen in the dialog,
// or that extension added when the name has none.
QString withExtensionOfType(const QString &chosenName, int typeIndex);

// A catalogue formula's picture is a few hundred pixels wide. A wider one is no formula a report
// can hold, and a caption of megabytes would take minutes and gigabytes to measure and draw.
inline constexpr qsizetype kMaxCaptionLength = 300;
inline constexpr int kMaxWidthPixels = 4000;

// The picture: 24 bits per pixel, white, the texts in 20-point "微软雅黑" (or the CJK face that
// stands in for it), the exponent in 16 points, and a 2-pixel bar. Throws LanhengError for a
// caption longer than kMaxCaptionLength characters (before anything is measured) or a picture
// wider than kMaxWidthPixels.
QImage render(const FormulaCaptions &captions);
// Renders and writes the picture in the format the file's extension names (.bmp, .jpg, .png, in
// any case). The file is replaced whole or not at all; throws LanhengError with the system's file
// message, or for another extension.
void save(const FormulaCaptions &captions, const QString &fileName);

} // namespace FormulaPicture
