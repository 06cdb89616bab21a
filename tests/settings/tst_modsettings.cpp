/*
 * Tests modSettings' string store: raw reads and writes, how a store counts as existing, built-in
 * defaults, list encoding, and conversion from text to whole numbers and truth values.
 * initTestCase points QSettings' per-user locations at a temporary folder for the whole run. init
 * then gives each test a fresh temporary folder and directs the store to an ini file inside it.
 * cleanup passes an empty path, which perUserStoreIsAddressedByApplication shows routes reads and
 * writes back to the per-user QSettings of the application. No test therefore sees another test's
 * values or touches the real user settings.
 */
#include "settings/schema.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Adds a data row whose three columns are section, key and text. The caller must already have
// declared those columns in that order.
void keyRow(const char *name, const char *section, const char *key, const QString &text)
{
    QTest::newRow(name) << QString::fromLatin1(section) << QString::fromLatin1(key) << text;
}

} // namespace

class tst_modSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Even the per-user store lives in a temporary folder for the whole run.
        QVERIFY(m_userStore.isValid());
        // Both the native and the ini formats are redirected, so the per-user store lands in the
        // temporary folder whichever format it uses.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_userStore.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_userStore.path());
    }

    void init()
    {
        // Resetting the pointer destroys the previous QTemporaryDir, which by default removes its
        // folder. Each test therefore starts from an empty store file.
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        modSettings::useStoreFile(m_dir->filePath(QStringLiteral("Ntly2.ini")));
    }
    // An empty path returns the store to its per-user location. This keeps a file-bound store from
    // leaking into the next test's setup.
    void cleanup() { modSettings::useStoreFile(QString()); }

    void absentKeyReadsEmpty()
    {
        // A key that was never written reads as an empty string, not as an error.
        QCOMPARE(modSettings::ReadSetting(QStringLiteral("General"), QStringLiteral("Speed")),
            QString());
    }

    void writeThenRead_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        keyRow("speed", "General", "Speed", "5");
        // Each text must come back character for character. That includes keys starting with a
        // digit, surrounding blanks, ini punctuation, a leading "@Variant(", non-ASCII text, line
        // breaks and the empty string.
        keyRow("key starting with a digit", "AdvMode", "10Msg", "Hello all,Bye,");
        keyRow("list of rooms", "AdvMode", "RoomList", "India:1,Programming,");
        keyRow("blanks kept", "General", "DefaultResponse", "  ok  ");
        keyRow("ini punctuation", "AdvMode", "DummyMsg", "a=b; c \"d\" [e] \\f");
        keyRow("looks like a variant", "AdvMode", "DummyMsg", "@Variant(abc)");
        keyRow("word where a number belongs", "AdvMode", "RoomRepeat", "often");
        keyRow("non-ascii", "General", "DefaultResponse", QStringLiteral("caf\u00E9 \u20AC"));
        keyRow("line break", "General", "DefaultResponse", "one\ntwo");
        keyRow("empty", "AdvMode", "RoomList", "");
    }
    void writeThenRead()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, text);
        modSettings::WriteSetting(section, key, text);
        QCOMPARE(modSettings::ReadSetting(section, key), text);
    }

    void writeReplaces()
    {
        modSettings::WriteSetting(QStringLiteral("AdvMode"), QStringLiteral("DummyMsg"), "Hi");
        modSettings::WriteSetting(QStringLiteral("AdvMode"), QStringLiteral("DummyMsg"), "Hey");
        QCOMPARE(modSettings::ReadSetting(QStringLiteral("AdvMode"), QStringLiteral("DummyMsg")),
            QStringLiteral("Hey"));
    }

    void sectionsAreSeparate()
    {
        modSettings::WriteSetting(QStringLiteral("General"), QStringLiteral("Speed"), "7");
        QCOMPARE(modSettings::ReadSetting(QStringLiteral("AdvMode"), QStringLiteral("Speed")),
            QString());
    }

    // A file written by hand, with a list value that is not quoted, must read back as the exact
    // text rather than as a split list.
    void handEditedListReadsAsText()
    {
        QFile file(m_dir->filePath(QStringLiteral("Ntly2.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[AdvMode]\nRoomList=India:1,Programming,\n");
        file.close();
        QCOMPARE(modSettings::ReadSetting(QStringLiteral("AdvMode"), QStringLiteral("RoomList")),
            QStringLiteral("India:1,Programming,"));
    }

    void perUserStoreIsAddressedByApplication()
    {
        // Without a store file, writes go to the per-user settings. These are reachable directly
        // as QSettings("Ntly2", "Ntly2") and live under the redirected temporary folder.
        modSettings::useStoreFile(QString());
        modSettings::WriteSetting(QStringLiteral("General"), QStringLiteral("Speed"), "5");
        QCOMPARE(modSettings::ReadSetting(QStringLiteral("General"), QStringLiteral("Speed")),
            QStringLiteral("5"));
        QSettings direct(QStringLiteral("Ntly2"), QStringLiteral("Ntly2"));
        QVERIFY(direct.fileName().startsWith(m_userStore.path()));
        QCOMPARE(direct.value(QStringLiteral("General/Speed")).toString(), QStringLiteral("5"));
    }

    void settingsExist_data()
    {
        // Values are written from this list three at a time, as section, key and text.
        QTest::addColumn<QStringList>("writes"); // section, key, text triples
        QTest::addColumn<bool>("exist");
        QTest::newRow("empty store") << QStringList() << false;
        QStringList allButSpeed;
        // Every built-in key except Speed gets a non-empty value. The store must still not count
        // as existing without Speed.
        for (const auto &setting : modSettings::BuiltInSettings) {
            if (QLatin1String(setting.key) != QLatin1String("Speed"))
                allButSpeed << setting.section << setting.key << "1";
        }
        QTest::newRow("every key but Speed") << allButSpeed << false;
        // The rows show that only a non-empty General/Speed makes the store exist. Any text
        // counts, even "fast". Speed stored under AdvMode does not count.
        QTest::newRow("Speed empty") << QStringList { "General", "Speed", "" } << false;
        QTest::newRow("Speed 5") << QStringList { "General", "Speed", "5" } << true;
        QTest::newRow("Speed a word") << QStringList { "General", "Speed", "fast" } << true;
        QTest::newRow("Speed in the other section")
            << QStringList { "AdvMode", "Speed", "5" } << false;
    }
    void settingsExist()
    {
        QFETCH(QStringList, writes);
        QFETCH(bool, exist);
        // The loop advances by three and stops when fewer than three entries remain, so a trailing
        // partial triple would be ignored.
        for (int i = 0; i + 2 < writes.size(); i += 3)
            modSettings::WriteSetting(writes[i], writes[i + 1], writes[i + 2]);
        QCOMPARE(modSettings::SettingsExist(), exist);
    }

    void builtInDefaults_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        keyRow("Speed", "General", "Speed", "5");
        keyRow("StartInAdv", "General", "StartInAdv", "1");
        keyRow("DefaultResponse", "General", "DefaultResponse", "ok");
        keyRow("DummyMsg", "AdvMode", "DummyMsg", "Hi");
        keyRow("RoomRepeat", "AdvMode", "RoomRepeat", "1");
        keyRow("PMDuration", "AdvMode", "PMDuration", "5");
        keyRow("AutoReply", "AdvMode", "AutoReply", "0");
        keyRow("RoomList", "AdvMode", "RoomList", "");
        keyRow("10Msg", "AdvMode", "10Msg", "");
        // A key outside the table, or a real key under the wrong section, has an empty default.
        keyRow("not a setting", "General", "Volume", "");
        keyRow("wrong section", "AdvMode", "Speed", "");
    }
    void builtInDefaults()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QCOMPARE(modSettings::BuiltInDefault(section, key), text);
    }

    // BuiltInSettings must hold exactly nine entries.
    void nineKeys() { QCOMPARE(std::size(modSettings::BuiltInSettings), size_t(9)); }

    void encodeList_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        QTest::newRow("two rooms")
            << QStringList { "India:1", "Programming" } << "India:1,Programming,";
        QTest::newRow("one item") << QStringList { "Hi all" } << "Hi all,";
        QTest::newRow("no items") << QStringList() << "";
        QTest::newRow("blanks kept") << QStringList { " a ", "b " } << " a ,b ,";
    }
    void encodeList()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        QCOMPARE(modSettings::EncodeList(items), text);
        // Each of these rows must also decode back to the same items.
        QCOMPARE(modSettings::DecodeList(text), items);
    }

    void decodeList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        // Only pieces ended by a comma become items. "India:1,Programming" therefore yields only
        // "India:1", and a single item with no comma yields nothing.
        QTest::newRow("without a final comma loses the last item")
            << "India:1,Programming" << QStringList { "India:1" };
        QTest::newRow("single item without comma") << "India:1" << QStringList();
        // No escaping is done. "Hello, all" encodes to "Hello, all,Bye,", which decodes to three
        // items.
        QTest::newRow("comma inside an item splits it") << modSettings::EncodeList(
            { "Hello, all", "Bye" }) << QStringList { "Hello", " all", "Bye" };
        // A lone comma ends one empty piece, so it gives one empty item. A doubled comma keeps the
        // empty piece between the two.
        QTest::newRow("lone comma") << "," << QStringList { "" };
        QTest::newRow("double comma keeps the empty piece")
            << "a,,b," << QStringList { "a", "", "b" };
    }
    void decodeList()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(modSettings::DecodeList(text), items);
    }

    void roomsSurviveTheStore()
    {
        const QStringList rooms { "India:1", "Programming" };
        modSettings::WriteSetting("AdvMode", "RoomList", modSettings::EncodeList(rooms));
        QCOMPARE(modSettings::DecodeList(modSettings::ReadSetting("AdvMode", "RoomList")), rooms);
    }

    void toWholeNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("1") << "1" << true << 1;
        QTest::newRow("-1") << "-1" << true << -1;
        QTest::newRow("+3") << "+3" << true << 3;
        // Blanks around the number are ignored, and the fraction is rounded to the nearest whole
        // number, with halves going to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives
        // -2.
        QTest::newRow("blanks around") << " 2.5 " << true << 2;
        QTest::newRow("tab and newline around") << "\t7\n" << true << 7;
        QTest::newRow("2.5 to even below") << "2.5" << true << 2;
        QTest::newRow("3.5 to even above") << "3.5" << true << 4;
        QTest::newRow("-2.5") << "-2.5" << true << -2;
        QTest::newRow("-3.5") << "-3.5" << true << -4;
        QTest::newRow("0.5") << "0.5" << true << 0;
        QTest::newRow("2.6") << "2.6" << true << 3;
        QTest::newRow("2.4") << "2.4" << true << 2;
        QTest::newRow("leading point") << ".7" << true << 1;
        QTest::newRow("trailing point") << "5." << true << 5;
        // Exponents are accepted. "25E-1" is 2.5, which rounds to even 2.
        QTest::newRow("exponent") << "1e2" << true << 100;
        QTest::newRow("negative exponent") << "25E-1" << true << 2;
        QTest::newRow("leading zeros") << "007" << true << 7;
        QTest::newRow("largest") << "32767" << true << 32767;
        QTest::newRow("smallest") << "-32768" << true << -32768;
        // The 16-bit range is checked after rounding. 32767.5 rounds to even 32768 and fails;
        // -32768.5 rounds to even -32768 and passes.
        QTest::newRow("half above largest rounds out") << "32767.5" << false << 0;
        QTest::newRow("half below smallest rounds in") << "-32768.5" << true << -32768;
        QTest::newRow("40000") << "40000" << false << 0;
        QTest::newRow("32768") << "32768" << false << 0;
        QTest::newRow("-32769") << "-32769" << false << 0;
        QTest::newRow("huge exponent") << "1e400" << false << 0;
        QTest::newRow("abc") << "abc" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("blanks only") << "   " << false << 0;
        // Anything that is not a plain decimal number fails: words, hex notation, commas, blanks
        // inside, a bare sign or point, trailing words, inf and nan.
        QTest::newRow("True is not a number") << "True" << false << 0;
        QTest::newRow("hex") << "&H10" << false << 0;
        QTest::newRow("decimal comma") << ",5" << false << 0;
        QTest::newRow("thousands") << "1,000" << false << 0;
        QTest::newRow("blank inside") << "1 0" << false << 0;
        QTest::newRow("sign alone") << "-" << false << 0;
        QTest::newRow("point alone") << "." << false << 0;
        QTest::newRow("number then word") << "5 minutes" << false << 0;
        QTest::newRow("inf") << "inf" << false << 0;
        QTest::newRow("nan") << "nan" << false << 0;
    }
    void toWholeNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        // The target starts at a sentinel, so the test can show that a failed conversion leaves it
        // unchanged.
        const qint16 untouched = 4321;
        qint16 target = untouched;
        QCOMPARE(modSettings::toWholeNumber(text, target), ok);
        QCOMPARE(int(target), ok ? value : int(untouched));
    }

    void toTruthValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("value");
        QTest::newRow("True") << "True" << true << true;
        QTest::newRow("false") << "false" << true << false;
        QTest::newRow("TRUE") << "TRUE" << true << true;
        QTest::newRow("fAlSe") << "fAlSe" << true << false;
        QTest::newRow("1") << "1" << true << true;
        QTest::newRow("0") << "0" << true << false;
        QTest::newRow("-1") << "-1" << true << true;
        // Any number counts, and non-zero means true. " 0.4 " is true because no rounding to a
        // whole number happens here. "40000" is accepted even though it does not fit in 16 bits.
        QTest::newRow("fraction is non-zero") << " 0.4 " << true << true;
        QTest::newRow("zero with a fraction") << "0.0" << true << false;
        QTest::newRow("40000") << "40000" << true << true;
        QTest::newRow("blanks around a word") << " True " << true << true;
        // Only the words true and false in any letter case are accepted. "yes" and "Truth" fail.
        QTest::newRow("abc") << "abc" << false << false;
        QTest::newRow("yes") << "yes" << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("Truth") << "Truth" << false << false;
    }
    void toTruthValue()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(bool, value);
        // Both starting values are tried, so a failed conversion is seen to leave either one as it
        // was.
        for (const bool untouched : { false, true }) {
            bool target = untouched;
            QCOMPARE(modSettings::toTruthValue(text, target), ok);
            QCOMPARE(target, ok ? value : untouched);
        }
    }

private:
    // Created with the test object, so the redirected per-user folder exists before initTestCase
    // and lasts for the whole run.
    QTemporaryDir m_userStore;
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(tst_modSettings)
#include "tst_modsettings.moc"
