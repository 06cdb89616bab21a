/*
 * Tests the typed key table of modSettings: each Key has a row with section, name, built-in text,
 * bounds and a saved flag. Typed reads and writes convert between the stored text and qint16,
 * bool, int, QString and QStringList. value falls back to the built-in when the stored text does
 * not convert. At the BotSettings level, builtIn, write and readAsShown move whole settings
 * objects in and out of the store. As in the other settings test, init binds the store to a fresh
 * ini file and cleanup unbinds it. The helpers store and storedKeys write a map of "Section/Key"
 * texts, and read back every non-empty key so that exactly what was written can be compared.
 */
#include "settings/schema.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using modSettings::Key;

namespace {

using Stored = QMap<QString, QString>; // "Section/Key" to text

void store(const Stored &values)
{
    // Each map key is split at '/' and its first two parts are used as section and key.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char('/'));
        modSettings::WriteSetting(parts.at(0), parts.at(1), it.value());
    }
}

// Every key of the table that holds a text, "Section/Key" to text.
Stored storedKeys()
{
    // Keys with empty text are left out, so an absent key and one stored as empty look the same
    // here.
    Stored out;
    for (const modSettings::KeyRow &row : modSettings::Keys) {
        const QString text = modSettings::ReadSetting(
            QString::fromLatin1(row.section), QString::fromLatin1(row.key));
        if (!text.isEmpty())
            out.insert(
                QStringLiteral("%1/%2").arg(QLatin1String(row.section), QLatin1String(row.key)),
                text);
    }
    return out;
}

// The values as read with each typed read, as text: "-" when the read fails.
QString readAs(Key key, const QString &type)
{
    // Each branch starts the target at a recognisable value. A read that fails is reported as "-",
    // not as that leftover.
    if (type == QLatin1String("whole")) {
        qint16 v = -99;
        return modSettings::read(key, v) ? QString::number(v) : QStringLiteral("-");
    }
    if (type == QLatin1String("truth")) {
        bool v = false;
        return modSettings::read(key, v) ? QString::number(v) : QStringLiteral("-");
    }
    if (type == QLatin1String("count")) {
        int v = -99;
        return modSettings::read(key, v) ? QString::number(v) : QStringLiteral("-");
    }
    if (type == QLatin1String("list")) {
        QStringList v { QStringLiteral("kept") };
        // List items are joined with '|' so the split can be seen.
        return modSettings::read(key, v) ? v.join(QLatin1Char('|')) : QStringLiteral("-");
    }
    QString v;
    // Brackets make surrounding blanks and an empty but successful read visible.
    return modSettings::read(key, v) ? QLatin1Char('[') + v + QLatin1Char(']')
                                     : QStringLiteral("-");
}

} // namespace

// Needed so that Key can be used as the type of a QTest data column.
Q_DECLARE_METATYPE(Key)

class tst_Schema : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        modSettings::useStoreFile(m_dir->filePath(QStringLiteral("Ntly2.ini")));
    }
    void cleanup() { modSettings::useStoreFile(QString()); }

    // One row a key, each section and key once; the nine first.
    void table()
    {
        QSet<QString> seen;
        for (const modSettings::KeyRow &row : modSettings::Keys) {
            const QString address = QString::fromLatin1(row.section) + QLatin1Char('/')
                + QString::fromLatin1(row.key);
            QVERIFY2(!seen.contains(address), qPrintable(address));
            seen.insert(address);
            // Looking up a row by its own id must return that very table entry, not a copy or
            // another row.
            QCOMPARE(&modSettings::row(row.id), &row);
            // Every row's minimum must not exceed its maximum.
            QVERIFY(row.minimum <= row.maximum);
        }
        QCOMPARE(modSettings::BuiltInSettings.size(), size_t(9));
        QCOMPARE(modSettings::name(Key::DefaultMessages), "10Msg");
        QCOMPARE(modSettings::section(Key::DefaultMessages), "AdvMode");
        for (const modSettings::KeyRow &row : modSettings::BuiltInSettings)
            QVERIFY(row.saved);
    }

    // The keys added to the nine: where they live and what they hold before anything is stored.
    void addedKeys_data()
    {
        QTest::addColumn<Key>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("builtIn");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Reconnect") << Key::Reconnect << "Reconnect"
                                   << "0" << true;
        QTest::newRow("SendRate") << Key::SendRate << "SendRate"
                                  << "" << false;
        QTest::newRow("SendBurst") << Key::SendBurst << "SendBurst"
                                   << "" << false;
        QTest::newRow("PMLimit") << Key::PMLimit << "PMLimit"
                                 << "" << false;
        QTest::newRow("Transcript") << Key::Transcript << "Transcript"
                                    << "1" << false;
        QTest::newRow("TranscriptMaxMiB") << Key::TranscriptMaxMiB << "TranscriptMaxMiB"
                                          << "64" << false;
        QTest::newRow("TranscriptKeepDays") << Key::TranscriptKeepDays << "TranscriptKeepDays"
                                            << "30" << false;
    }
    void addedKeys()
    {
        QFETCH(Key, key);
        // Every added key lives in General. Reconnect is the only one among them that is saved.
        // SendRate, SendBurst and PMLimit have no built-in text.
        QCOMPARE(modSettings::section(key), "General");
        QTEST(modSettings::name(key), "name");
        QTEST(modSettings::builtInText(key), "builtIn");
        QTEST(modSettings::row(key).saved, "saved");
    }

    // The type read chooses the conversion; a failed read leaves the target as it was.
    void typedRead_data()
    {
        QTest::addColumn<Key>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("read");
        // A whole-number read uses the same rules as toWholeNumber: blanks trimmed, halves rounded
        // to even, and failure past 16 bits.
        QTest::newRow("whole number") << Key::Speed << " 7 "
                                      << "whole"
                                      << "7";
        QTest::newRow("whole number, half to even") << Key::Speed << "2.5"
                                                    << "whole"
                                                    << "2";
        QTest::newRow("whole number, a word") << Key::RoomRepeat << "ten"
                                              << "whole"
                                              << "-";
        QTest::newRow("whole number, absent") << Key::PMDuration << ""
                                              << "whole"
                                              << "-";
        QTest::newRow("whole number, past 16 bits") << Key::PMDuration << "70000"
                                                    << "whole"
                                                    << "-";
        QTest::newRow("truth value, True") << Key::StartInAdv << "True"
                                           << "truth"
                                           << "1";
        QTest::newRow("truth value, -1") << Key::AutoReply << "-1"
                                         << "truth"
                                         << "1";
        QTest::newRow("truth value, 0") << Key::Reconnect << "0"
                                        << "truth"
                                        << "0";
        QTest::newRow("truth value, a word") << Key::Transcript << "maybe"
                                             << "truth"
                                             << "-";
        // A count accepts only whole, non-negative numbers. Unlike a whole-number read it rejects
        // "1.5" rather than rounding it.
        QTest::newRow("count") << Key::SendRate << " 12 "
                               << "count"
                               << "12";
        QTest::newRow("count, 0") << Key::PMLimit << "0"
                                  << "count"
                                  << "0";
        QTest::newRow("count, negative") << Key::SendBurst << "-1"
                                         << "count"
                                         << "-";
        QTest::newRow("count, a fraction") << Key::TranscriptMaxMiB << "1.5"
                                           << "count"
                                           << "-";
        QTest::newRow("text, as stored") << Key::DefaultResponse << "  sure  "
                                         << "text"
                                         << "[  sure  ]";
        // A text read of an absent key succeeds with an empty string.
        QTest::newRow("text, absent") << Key::DummyMsg << ""
                                      << "text"
                                      << "[]";
        QTest::newRow("list") << Key::RoomList << "Lounge,Games,"
                              << "list"
                              << "Lounge|Games";
        // A list read decodes with DecodeList. "one,two" keeps only "one", and text with no comma
        // at all fails, so the target keeps "kept".
        QTest::newRow("list without its last comma") << Key::DefaultMessages << "one,two"
                                                     << "list"
                                                     << "one";
        QTest::newRow("list, no item") << Key::RoomList << "Lounge"
                                       << "list"
                                       << "-";
    }
    void typedRead()
    {
        QFETCH(Key, key);
        QFETCH(QString, stored);
        QFETCH(QString, type);
        // An empty stored value means the key is not written at all, so those rows test an absent
        // key.
        if (!stored.isEmpty())
            modSettings::write(key, stored);
        QTEST(readAs(key, type), "read");
    }

    void typedWrite()
    {
        modSettings::write(Key::Speed, qint16(3));
        modSettings::write(Key::StartInAdv, true);
        modSettings::write(Key::AutoReply, false);
        modSettings::write(Key::SendRate, 20);
        modSettings::write(Key::DummyMsg, QStringLiteral(" Yo "));
        modSettings::write(Key::DefaultMessages, QStringList { "a", "b" });
        // A bool is written as "1" or "0", an int as plain digits, a text as it is, and a list
        // with a comma after each item.
        QCOMPARE(storedKeys(),
            Stored({ { "General/Speed", "3" }, { "General/StartInAdv", "1" },
                { "AdvMode/AutoReply", "0" }, { "General/SendRate", "20" },
                { "AdvMode/DummyMsg", " Yo " }, { "AdvMode/10Msg", "a,b," } }));
        QVERIFY(modSettings::exists(Key::Speed));
        // exists is false for a key that was never written.
        QVERIFY(!modSettings::exists(Key::RoomList));
    }

    // The stored value where it converts, the built-in one otherwise.
    void valueFallsBackToBuiltIn_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("value");
        QTest::newRow("absent") << "" << 64;
        QTest::newRow("stored") << "10" << 10;
        QTest::newRow("unreadable") << "lots" << 64;
    }
    void valueFallsBackToBuiltIn()
    {
        QFETCH(QString, stored);
        if (!stored.isEmpty())
            modSettings::write(Key::TranscriptMaxMiB, stored);
        // "lots" does not convert, so value gives the built-in 64, the same as when nothing is
        // stored. Keys never written give their built-ins: 30 and true.
        QTEST(modSettings::value<int>(Key::TranscriptMaxMiB), "value");
        QCOMPARE(modSettings::value<int>(Key::TranscriptKeepDays), 30);
        QCOMPARE(modSettings::value<bool>(Key::Transcript), true);
    }

    void builtInValues()
    {
        // The two minute counts are kept both as a number and as text, and both forms start from
        // the built-in.
        const BotSettings v = modSettings::builtIn();
        QCOMPARE(v.Speed, qint16(5));
        QCOMPARE(v.StartInAdv, true);
        QCOMPARE(v.DefaultResponse, "ok");
        QCOMPARE(v.DummyMsg, "Hi");
        QCOMPARE(v.RoomRepeat, qint16(1));
        QCOMPARE(v.roomRepeatText, "1");
        QCOMPARE(v.PMDuration, qint16(5));
        QCOMPARE(v.pmDurationText, "5");
        QCOMPARE(v.AutoReply, false);
        QCOMPARE(v.RoomList, QStringList());
        QCOMPARE(v.DefaultMessages, QStringList());
        QCOMPARE(v.reconnect, false);
    }

    // A save writes the nine and the reconnection in their stored forms, and nothing else; what
    // the dialog then reads back is what was saved.
    void saveThenReadAsShown()
    {
        BotSettings v = modSettings::builtIn();
        v.Speed = 8;
        v.StartInAdv = false;
        v.DefaultResponse = QStringLiteral("sure");
        // The text forms of RoomRepeat and PMDuration are what gets stored. "often" and " 7 " are
        // stored as they are, not the numbers.
        v.roomRepeatText = QStringLiteral("often");
        v.pmDurationText = QStringLiteral(" 7 ");
        v.PMDuration = 7;
        v.AutoReply = true;
        v.RoomList = QStringList { "India:1", "Programming" };
        v.reconnect = true;
        modSettings::write(v);
        // DummyMsg keeps its built-in "Hi". DefaultMessages is an empty list, which encodes to
        // empty text, so storedKeys leaves it out.
        QCOMPARE(storedKeys(),
            Stored({ { "General/Speed", "8" }, { "General/StartInAdv", "0" },
                { "General/DefaultResponse", "sure" }, { "AdvMode/DummyMsg", "Hi" },
                { "AdvMode/RoomRepeat", "often" }, { "AdvMode/PMDuration", " 7 " },
                { "AdvMode/AutoReply", "1" }, { "AdvMode/RoomList", "India:1,Programming," },
                { "General/Reconnect", "1" } }));

        BotSettings shown = modSettings::readAsShown();
        // A minute count that is no whole number is shown as stored; its number stays built-in.
        QCOMPARE(shown.roomRepeatText, "often");
        QCOMPARE(shown.RoomRepeat, qint16(1));
        // The only expected difference is copied over before comparing, so the comparison covers
        // every other field.
        shown.RoomRepeat = v.RoomRepeat;
        QCOMPARE(shown, v);
    }

    // The dialog's reading: a number its control refuses, or a text that does not convert,
    // leaves the built-in value; a check box takes 0 or 1 only.
    void readAsShownRefuses_data()
    {
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("startInAdv");
        QTest::addColumn<qint16>("slider");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("in range") << "3"
                                  << "0" << qint16(3) << false;
        QTest::newRow("rounded") << "2.5"
                                 << "1" << qint16(2) << true;
        // Speed must fall within the slider's 1 to 10, and anything outside it keeps the built-in
        // 5. A "2.5" still rounds to 2. StartInAdv accepts only "0" and "1", so "2", "True" and
        // "no" keep the built-in true.
        QTest::newRow("past the slider, a 2") << "11"
                                              << "2" << qint16(5) << true;
        QTest::newRow("below the slider, True") << "0"
                                                << "True" << qint16(5) << true;
        QTest::newRow("words") << "fast"
                               << "no" << qint16(5) << true;
    }
    void readAsShownRefuses()
    {
        QFETCH(QString, speed);
        QFETCH(QString, startInAdv);
        // Only these two keys are stored. Everything else reads from built-ins.
        store({ { "General/Speed", speed }, { "General/StartInAdv", startInAdv } });
        const BotSettings shown = modSettings::readAsShown();
        QTEST(shown.Speed, "slider");
        QTEST(shown.StartInAdv, "ticked");
    }

    void speedBounds()
    {
        // Both ends of the 1 to 10 range are inclusive, and the values just outside them are
        // refused.
        QVERIFY(!modSettings::inBounds(Key::Speed, 0));
        QVERIFY(modSettings::inBounds(Key::Speed, 1));
        QVERIFY(modSettings::inBounds(Key::Speed, 10));
        QVERIFY(!modSettings::inBounds(Key::Speed, 11));
    }

private:
    // Replaced in each init, so every test's store file is in a new folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(tst_Schema)
#include "tst_schema.moc"
