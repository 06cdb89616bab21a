/*
 * Trims only the space character, turns control characters into blanks, and rounds halves to even.
 */
#include "core/textfunctions.h"

#include <algorithm>
#include <cmath>

// Returns a slice of the given view without copying; the QString overload copies that slice.
QStringView trimSpaces(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

QString trimSpaces(const QString &text)
{
    return trimSpaces(QStringView(text)).toString();
}

bool isBlank(QStringView text)
{
    return trimSpaces(text).isEmpty();
}

namespace {

// Other_Control covers the C0 and C1 controls and DEL.
bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator
        || c == QChar::ParagraphSeparator;
}

} // namespace

QString blankControls(const QString &text)
{
    const auto first = std::find_if(text.cbegin(), text.cend(), isControl);
    // Text without controls comes back as it was; otherwise scanning starts at the first control.
    if (first == text.cend())
        return text;
    QString out = text;
    for (auto it = out.begin() + (first - text.cbegin()); it != out.end(); ++it) {
        if (isControl(*it))
            *it = QLatin1Char(' ');
    }
    return out;
}

double roundHalfToEven(double x)
{
    const double below = std::floor(x);
    const double fraction = x - below;
    if (fraction > 0.5)
        return below + 1;
    if (fraction < 0.5)
        return below;
    // On an exact half: -2.5 has floor -3, whose remainder -1 is not 0, so it gives -2.
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}
