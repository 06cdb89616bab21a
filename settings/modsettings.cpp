#include "settings/modsettings.h"

#include "core/textfunctions.h"

#include <QRegularExpression>
#include <QSettings>

#include <cmath>
#include <limits>
#include <memory>

namespace modSettings {

namespace {

const QString Application = QStringLiteral("Ntly2");
const QChar ListSeparator = QLatin1Char(',');

QString &storeFile()
{
    static QString fileName;
    return fileName;
}

std::unique_ptr<QSettings> openStore()
{
    if (!storeFile().isEmpty())
        return std::make_unique<QSettings>(storeFile(), QSettings::IniFormat);
    return std::make_unique<QSettings>(Application, Application);
}

QString storeKey(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}

// Plain decimal only: sign, digits, an optional fraction and exponent. No hex, no thousands
// separators, no locale decimal comma, so a stored text means the same on every machine.
bool toNumber(const QString &text, double &number)
{
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch())
        return false;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    number = value;
    return true;
}

} // namespace

QString ReadSetting(const QString &section, const QString &key)
{
    const QVariant value = openStore()->value(storeKey(section, key));
    // An INI file edited by hand may hold bare commas, which QSettings reads back as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(ListSeparator);
    return value.toString();
}

void WriteSetting(const QString &section, const QString &key, const QString &text)
{
    openStore()->setValue(storeKey(section, key), text);
}

QString EncodeList(const QStringList &items)
{
    QString text;
    for (const QString &item : items)
        text += item + ListSeparator;
    return text;
}

QStringList DecodeList(const QString &text)
{
    // The piece after the final comma is dropped: empty in the written form, a lost item otherwise.
    QStringList pieces = text.split(ListSeparator);
    pieces.removeLast();
    return pieces;
}

bool toWholeNumber(const QString &text, qint16 &target)
{
    double number = 0;
    if (!toNumber(text, number))
        return false;
    const double whole = roundHalfToEven(number);
    if (whole < std::numeric_limits<qint16>::min() || whole > std::numeric_limits<qint16>::max())
        return false;
    target = static_cast<qint16>(whole);
    return true;
}

bool toTruthValue(const QString &text, bool &target)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        target = true;
        return true;
    }
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        target = false;
        return true;
    }
    double number = 0;
    if (!toNumber(trimmed, number))
        return false;
    target = number != 0;
    return true;
}

void useStoreFile(const QString &fileName)
{
    storeFile() = fileName;
}

} // namespace modSettings
