#include "base/NumericHelpers.h"

#include "LanhengError.h"

#include <QList>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Reads a whole ASCII text as a C-locale decimal (optional sign and exponent); false for
// anything else, including inf and nan.
bool readDecimal(QStringView text, double *value)
{
    if (text.isEmpty())
        return false;
    QVarLengthArray<char, 64> buffer(text.size());
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (text[k].unicode() >= 128)
            return false;
        buffer[k] = char(text[k].unicode());
    }
    const char *begin = buffer.cbegin();
    // from_chars takes a minus sign but no plus sign.
    if (*begin == '+') {
        ++begin;
        if (begin == buffer.cend() || *begin == '-')
            return false;
    }
    double result = 0;
    const auto [end, ec] = std::from_chars(begin, buffer.cend(), result);
    if (ec != std::errc() || end != buffer.cend() || !std::isfinite(result))
        return false;
    // A value below the smallest normal double ("1e-320") keeps only a few digits, and its
    // reciprocal overflows: out of range, as "1e-400" is.
    if (result != 0 && std::fabs(result) < std::numeric_limits<double>::min())
        return false;
    *value = result;
    return true;
}

} // namespace

double RoundHalfUp(double x, int decimals)
{
    const double s = std::pow(10.0, decimals);
    const double y = x * s;
    // Beyond 2^63 a double has no fractional part and does not fit the integer: nothing to round.
    // NaN stays NaN.
    if (std::isnan(y) || std::fabs(y) >= 9.2e18)
        return x;
    std::int64_t k = std::int64_t(y);
    const double f = y - double(k);
    if (f >= 0.5)
        ++k;
    return double(k) / s;
}

QString FormatRounded(double x, int decimals)
{
    decimals = qMax(decimals, 0);
    return QString::number(RoundHalfUp(x, decimals), 'f', decimals);
}

void ConvertIntensity(double &lsPerHa, double &mmPerMin, double &mmPerHour)
{
    // A NaN compares unequal to 0 and so counts as given, as it always has.
    if (lsPerHa != 0) {
        mmPerMin = lsPerHa / 10000 * 60;
        mmPerHour = mmPerMin * 60;
    } else if (mmPerMin != 0) {
        lsPerHa = mmPerMin / 60 * 10000;
        mmPerHour = mmPerMin * 60;
    } else if (mmPerHour != 0) {
        mmPerMin = mmPerHour / 60;
        lsPerHa = mmPerHour / 60 / 60 * 10000;
    }
}

void ConvertFlow(double &litresPerSecond, double &cubicMetresPerSecond, double &cubicMetresPerHour)
{
    // The source is looked for in the order L/s, m³/h, m³/s.
    if (litresPerSecond != 0) {
        cubicMetresPerHour = litresPerSecond * 3600 / 1000;
        cubicMetresPerSecond = litresPerSecond / 1000;
    } else if (cubicMetresPerHour != 0) {
        litresPerSecond = cubicMetresPerHour * 1000 / 3600;
        cubicMetresPerSecond = cubicMetresPerHour / 3600;
    } else if (cubicMetresPerSecond != 0) {
        litresPerSecond = cubicMetresPerSecond * 1000;
        cubicMetresPerHour = cubicMetresPerSecond * 3600;
    }
}

double ExtractNumber(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && !isAsciiDigit(text.at(start)))
        ++start;
    qsizetype end = start;
    while (end < text.size() && (isAsciiDigit(text.at(end)) || text.at(end) == u'.'))
        ++end;
    const QStringView piece = QStringView(text).mid(start, end - start).trimmed();
    if (piece.isEmpty())
        return 0;
    double value = 0;
    if (!readDecimal(piece, &value))
        throw LanhengError(QStringLiteral("“%1”不是有效的数值").arg(piece));
    return value;
}

QString PadToWidth(const QString &text, int width, QChar pad, const TextWidthFunction &measure)
{
    QString result = text;
    int current = measure(result);
    while (current < width) {
        result.append(pad);
        const int next = measure(result);
        // A pad character without width would never reach the target.
        if (next <= current)
            break;
        current = next;
    }
    return result;
}

int CharacterCellWidth(const QString &text)
{
    // East Asian Wide and Fullwidth ranges take two cells in a terminal; everything else one.
    // clang-format off
    static constexpr char32_t kWide[][2] = {
        {0x1100, 0x115F},   // Hangul Jamo initials
        {0x231A, 0x231B},   {0x2329, 0x232A}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3},
        {0x25FD, 0x25FE},   {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693},
        {0x26A1, 0x26A1},   {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE},
        {0x26D4, 0x26D4},   {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA},
        {0x26FD, 0x26FD},   {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C},
        {0x274E, 0x274E},   {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27B0},
        {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55},
        {0x2E80, 0x303E},   // CJK radicals, Kangxi radicals, CJK symbols and punctuation
        {0x3041, 0x33FF},   // kana, Bopomofo, Hangul compatibility Jamo, enclosed CJK, CJK compatibility
        {0x3400, 0x4DBF},   // CJK Unified Ideographs Extension A
        {0x4E00, 0x9FFF},   // CJK Unified Ideographs
        {0xA000, 0xA4CF},   // Yi
        {0xA960, 0xA97F},   // Hangul Jamo Extended-A
        {0xAC00, 0xD7A3},   // Hangul syllables
        {0xF900, 0xFAFF},   // CJK Compatibility Ideographs
        {0xFE10, 0xFE19},   // vertical forms
        {0xFE30, 0xFE6F},   // CJK compatibility forms, small form variants
        {0xFF00, 0xFF60},   // full-width forms
        {0xFFE0, 0xFFE6},   // full-width signs
        {0x16FE0, 0x18CFF}, // Tangut and related
        {0x1B000, 0x1B2FF}, // kana supplement and extensions
        {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A},
        {0x1F200, 0x1F251}, // enclosed ideographic supplement
        {0x1F300, 0x1F64F}, // pictographs and emoticons
        {0x1F680, 0x1F6FF}, // transport and map symbols
        {0x1F900, 0x1F9FF}, // supplemental symbols and pictographs
        {0x1FA70, 0x1FAFF},
        {0x20000, 0x2FFFD}, // CJK Extensions B–F, compatibility supplement
        {0x30000, 0x3FFFD}, // CJK Extension G and later
    };
    // clang-format on
    int cells = 0;
    for (const uint c : text.toUcs4()) {
        int width = 1;
        for (const auto &range : kWide) {
            if (c < range[0])
                break;
            if (c <= range[1]) {
                width = 2;
                break;
            }
        }
        cells += width;
    }
    return cells;
}

namespace {

// Position (1-based) of sub in text from the 1-based offset; 0 when absent, when sub is empty or
// when the offset lies outside the text.
qsizetype posEx(const QString &sub, const QString &text, qsizetype offset)
{
    if (sub.isEmpty() || offset < 1 || offset > text.size())
        return 0;
    return text.indexOf(sub, offset - 1) + 1;
}

// count characters from the 1-based index; an index before the text counts from its start.
QString copy(const QString &text, qsizetype index, qsizetype count)
{
    if (index < 1)
        index = 1;
    if (count <= 0 || index > text.size())
        return QString();
    return text.mid(index - 1, count);
}

} // namespace

QString TextBetween(const QString &text, const QString &startMarker, const QString &endMarker, int from)
{
    const qsizetype p = posEx(startMarker, text, from) + startMarker.size();
    qsizetype q = posEx(endMarker, text, p);
    if (q == 0)
        q = text.size() + 1;
    return copy(text, p, q - p);
}

QString FormatG(double x)
{
    if (x == 0)
        return QStringLiteral("0"); // also for −0
    char buffer[64];
    // to_chars with a precision is printf's "%.15g" in the C locale.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 15);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString FormatPlain(double x)
{
    const QString general = FormatG(x);
    if (!std::isfinite(x) || !general.contains(QLatin1Char('e')))
        return general;
    // The shortest fixed-point text that reads back as x: no exponent, however large or small.
    std::string buffer(400, '\0');
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::fixed);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

QString FormatFixed(double x, int decimals)
{
    // A double below 2^1024 has at most 309 digits before the point.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed,
                                      std::clamp(decimals, 0, 60));
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString FormatShort(double x)
{
    if (!std::isfinite(x))
        return FormatG(x);
    // The 17 significant digits of the value, rounded half away from zero at the fifth decimal
    // on that decimal text (1.000005 → 1.00001).
    char buffer[64];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x), std::chars_format::scientific, 16);
    const std::string_view scientific(buffer, size_t(written.ptr - buffer));
    const size_t ePos = scientific.find('e');
    std::string digits;
    for (size_t k = 0; k < ePos; ++k) {
        if (scientific[k] != '.')
            digits += scientific[k];
    }
    int exponent = 0;
    std::from_chars(scientific.data() + ePos + 1 + (scientific[ePos + 1] == '+' ? 1 : 0),
                    scientific.data() + scientific.size(), exponent);
    int integerDigits = exponent + 1; // digits before the point; may be 0 or negative
    const int keep = integerDigits + 5;
    if (keep < 0)
        return QStringLiteral("0");
    if (keep < int(digits.size())) {
        const bool roundUp = digits[size_t(keep)] >= '5';
        digits.resize(size_t(keep));
        if (roundUp) {
            int k = keep - 1;
            while (k >= 0 && digits[size_t(k)] == '9')
                digits[size_t(k--)] = '0';
            if (k >= 0) {
                ++digits[size_t(k)];
            } else {
                digits.insert(digits.begin(), '1');
                ++integerDigits;
            }
        }
    }
    std::string integerPart;
    std::string fraction;
    if (integerDigits <= 0) {
        integerPart = "0";
        fraction = std::string(size_t(-integerDigits), '0') + digits;
    } else if (integerDigits >= int(digits.size())) {
        integerPart = digits + std::string(size_t(integerDigits) - digits.size(), '0');
    } else {
        integerPart = digits.substr(0, size_t(integerDigits));
        fraction = digits.substr(size_t(integerDigits));
    }
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    const size_t firstNonZero = integerPart.find_first_not_of('0');
    integerPart = firstNonZero == std::string::npos ? "0" : integerPart.substr(firstNonZero);
    const bool isZero = integerPart == "0" && fraction.empty();
    std::string result = (x < 0 && !isZero) ? "-" : "";
    result += integerPart;
    if (!fraction.empty())
        result += '.' + fraction;
    return QString::fromLatin1(result.data(), qsizetype(result.size()));
}

bool ParseDecimal(const QString &text, double *value)
{
    return readDecimal(QStringView(text).trimmed(), value);
}

bool ParseInputNumber(const QString &text, double *value)
{
    double read = 0;
    if (!ParseDecimal(text, &read) || std::fabs(read) > kMaxInputMagnitude)
        return false;
    *value = read;
    return true;
}
