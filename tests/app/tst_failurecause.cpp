/*
 * Checks how text from outside is made fit to show on one line: unprintable characters go, and
 * long text is cut with an ellipsis.
 */
#include "testmain.h"

#include "app/failurecause.h"

namespace
{

QString ucs4(uint c)
{
    return QString::fromUcs4(&c, 1);
}

} // namespace

class TestFailureCause : public QObject
{
    Q_OBJECT
private slots:
    // Text from outside shows as itself or not at all: nothing in it moves, hides or breaks the
    // message around it, and a long one is cut where a character ends.
    void printableCause_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("shown");
        const QString smile = ucs4(0x1F600);
        QTest::newRow("plain") << "550 mailbox unavailable" << 200 << "550 mailbox unavailable";
        // A run of control characters and white space becomes one space, with none left at either
        // end; the printable rest of an escape sequence stays.
        QTest::newRow("escape, bell, breaks and tabs")
            << "\x1b[31mNo\x07 device\r\n\tfound \x1b[0m" << 200 << "[31mNo device found [0m";
        QTest::newRow("direction and invisible format characters")
            << QStringLiteral("report") + QChar(0x202E) + "fdp" + QChar(0x2066) + "x" + QChar(0x200B) + "y"
                + QChar(0x061C)
            << 200 << "report fdp x y";
        QTest::newRow("characters beyond the first plane stay") << smile + " ok" << 200 << smile + " ok";
        // A surrogate half without its partner is no character, so it goes like a control
        // character.
        QTest::newRow("half a character goes") << QString(QChar(0xD83D)) + "x" + QChar(0xDE00) << 200 << "x";
        QTest::newRow("nothing printable") << "\x1b\x07\r\n" + QString(QChar(0x202E)) << 200 << "";
        // The ellipsis comes on top of maxLength: a limit of 5 gives 6 characters.
        QTest::newRow("cut with an ellipsis") << "abcdefgh" << 5 << QStringLiteral("abcde") + QChar(0x2026);
        // The smile takes two UTF-16 units, the fifth and sixth. A cut after five would split it,
        // so only four letters stay.
        QTest::newRow("never between the halves of a character")
            << "abcd" + smile + "efg" << 5 << QStringLiteral("abcd") + QChar(0x2026);
        QTest::newRow("a cut of nothing") << "abc" << 0 << QString(QChar(0x2026));
    }
    void printableCause()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLength);
        QFETCH(QString, shown);
        QCOMPARE(::printableCause(text, maxLength), shown);
    }
};

QUVARIN_TEST_MAIN(TestFailureCause)
#include "tst_failurecause.moc"
