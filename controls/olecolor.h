#pragma once

#include <QColor>
#include <QPalette>

// Colours as the dialogs give them: 0x00BBGGRR (red in the low byte), or a system colour index
// with the high bit set.
namespace OleColor {

inline constexpr quint32 SystemColorFlag = 0x80000000u;

constexpr quint32 rgb(quint8 red, quint8 green, quint8 blue)
{
    return quint32(red) | quint32(green) << 8 | quint32(blue) << 16;
}

constexpr bool isSystemColor(quint32 value)
{
    return (value & SystemColorFlag) != 0;
}

// A system colour becomes the palette's current colour for that index (black for an unknown one);
// a direct colour keeps its low 24 bits.
quint32 toDirect(quint32 value, const QPalette &palette);

QColor toColor(quint32 value, const QPalette &palette);
QColor toColor(quint32 value);
quint32 fromColor(const QColor &colour);

} // namespace OleColor
