#include "controls/olecolor.h"

#include <QGuiApplication>

namespace OleColor {

namespace {

struct SystemColor
{
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Indices of the classic desktop colour scheme, matched to the nearest palette role.
bool systemColor(quint32 index, SystemColor &colour)
{
    static const SystemColor table[] = {
        { QPalette::Active, QPalette::Button }, // 0 scroll bar
        { QPalette::Active, QPalette::Window }, // 1 desktop
        { QPalette::Active, QPalette::Highlight }, // 2 active title bar
        { QPalette::Inactive, QPalette::Highlight }, // 3 inactive title bar
        { QPalette::Active, QPalette::Window }, // 4 menu
        { QPalette::Active, QPalette::Base }, // 5 window background
        { QPalette::Active, QPalette::Shadow }, // 6 window frame
        { QPalette::Active, QPalette::WindowText }, // 7 menu text
        { QPalette::Active, QPalette::Text }, // 8 window text
        { QPalette::Active, QPalette::HighlightedText }, // 9 title bar text
        { QPalette::Active, QPalette::Window }, // 10 active border
        { QPalette::Inactive, QPalette::Window }, // 11 inactive border
        { QPalette::Active, QPalette::Dark }, // 12 application workspace
        { QPalette::Active, QPalette::Highlight }, // 13 highlight
        { QPalette::Active, QPalette::HighlightedText }, // 14 highlighted text
        { QPalette::Active, QPalette::Button }, // 15 button face
        { QPalette::Active, QPalette::Dark }, // 16 button shadow
        { QPalette::Disabled, QPalette::Text }, // 17 grey text
        { QPalette::Active, QPalette::ButtonText }, // 18 button text
        { QPalette::Inactive, QPalette::HighlightedText }, // 19 inactive title bar text
        { QPalette::Active, QPalette::Light }, // 20 button highlight
        { QPalette::Active, QPalette::Shadow }, // 21 3D dark shadow
        { QPalette::Active, QPalette::Midlight }, // 22 3D light
        { QPalette::Active, QPalette::ToolTipText }, // 23 tool tip text
        { QPalette::Active, QPalette::ToolTipBase }, // 24 tool tip background
        { QPalette::Active, QPalette::NoRole }, // 25 unused
        { QPalette::Active, QPalette::Link }, // 26 hot-tracked item
        { QPalette::Active, QPalette::Highlight }, // 27 active title gradient
        { QPalette::Inactive, QPalette::Highlight }, // 28 inactive title gradient
        { QPalette::Active, QPalette::Highlight }, // 29 highlighted menu item
        { QPalette::Active, QPalette::Window }, // 30 menu bar
    };
    if (index >= std::size(table) || table[index].role == QPalette::NoRole)
        return false;
    colour = table[index];
    return true;
}

} // namespace

quint32 toDirect(quint32 value, const QPalette &palette)
{
    if (!isSystemColor(value))
        return value & 0x00FFFFFFu;
    SystemColor system;
    if (!systemColor(value & ~SystemColorFlag, system))
        return 0;
    return fromColor(palette.color(system.group, system.role));
}

QColor toColor(quint32 value, const QPalette &palette)
{
    const quint32 direct = toDirect(value, palette);
    return QColor(int(direct & 0xFF), int(direct >> 8 & 0xFF), int(direct >> 16 & 0xFF));
}

QColor toColor(quint32 value)
{
    return toColor(value, QGuiApplication::palette());
}

quint32 fromColor(const QColor &colour)
{
    const QColor rgbColour = colour.toRgb();
    return rgb(quint8(rgbColour.red()), quint8(rgbColour.green()), quint8(rgbColour.blue()));
}

} // namespace OleColor
