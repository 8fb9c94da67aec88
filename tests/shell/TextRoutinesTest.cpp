/*
 * Pins down two text helpers with tables of cases. PartirLinies cuts a text into pieces shorter
 * than the given width, and its result carries an empty element 0, so the real pieces start at 1.
 * A long generated remark then checks that cutting loses nothing but blanks. SenseNul is checked
 * for value and type alike, since a null of the listed types has to come back as empty text.
 */
#include "shell/TextRoutines.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

TEST(TextRoutinesTest, PartirLiniesBreaksLinesWithinTheWidth)
{
    struct Case {
        QString text;
        double width;
        QString mode;
        QStringList pieces;  // from element 1
    };
    // At width 8 a piece holds at most 7 characters. A break drops one blank, so "HELLO  WORLD"
    // leaves "HELLO " with its first blank. Any mode but an exact "C" gives no pieces at all.
    const QList<Case> cases{
        {"HELLO WORLD FOO", 8, "C", {"HELLO", "WORLD", "FOO"}},
        {"HELLO WORLD FOO", 8, "c", {}},
        {"HELLO WORLD FOO", 8, "", {}},
        {"HELLO WORLD FOO", 8, "CC", {}},
        {"", 8, "C", {}},
        {"   \r\n\r\n  ", 8, "C", {}},
        {"ABCDEFG", 8, "C", {"ABCDEFG"}},
        {"SHORT", 70, "C", {"SHORT"}},
        {"ONE\r\nTWO THREE", 8, "C", {"ONE", "TWO", "THREE"}},
        {"ONE\r\n\r\nTWO", 8, "C", {"ONE", "TWO"}},
        {"  LEAD ING", 8, "C", {"LEAD", "ING"}},
        {"HELLO  WORLD", 8, "C", {"HELLO ", "WORLD"}},
        {"AB CD EF GH", 6, "C", {"AB CD", "EF GH"}},
        // A word as wide as the width or wider is cut; nothing is lost.
        {"ABCDEFGH", 8, "C", {"ABCDEFG", "H"}},
        {"ABCDEFGHIJKLMNOPQRSTU", 8, "C", {"ABCDEFG", "HIJKLMN", "OPQRSTU"}},
        {"GO ABCDEFGHIJ NOW", 8, "C", {"GO", "ABCDEFG", "HIJ NOW"}},
        {"ABCDEFG  ABCDEFGHIJ", 8, "C", {"ABCDEFG", "ABCDEF", "GHIJ"}},
        {"ABCD", 1, "C", {"A", "B", "C", "D"}},
        {"A lone\rCR stays", 70, "C", {"A lone\rCR stays"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.text + " / " + QString::number(c.width) + " / " + c.mode).toStdString());
        const QStringList result = PartirLinies(c.text, c.width, c.mode);
        ASSERT_FALSE(result.isEmpty());
        EXPECT_TRUE(result.first().isEmpty());
        EXPECT_EQ(result.mid(1), c.pieces);
        // Width 1 cannot give pieces shorter than 1, so the bound is raised to 2 and single
        // characters pass.
        for (const QString& piece : result)
            EXPECT_LT(piece.size(), std::max(2.0, c.width));
    }
}

TEST(TextRoutinesTest, PartirLiniesKeepsEveryCharacterOfALongRemark)
{
    QString remark;
    // The runs of X go from 0 to 78 long: 0 leaves two blanks side by side, and 78 exceeds the 69
    // that fit, forcing a cut inside a word.
    for (int i = 0; i < 40; ++i)
        remark += QStringLiteral("WORD%1 ").arg(i) + QString(i % 7 * 13, QLatin1Char('X')) + ' ';
    const QStringList pieces = PartirLinies(remark, 70, "C");
    QString joined;
    for (const QString& p : pieces.mid(1)) {
        EXPECT_LE(p.size(), 69);
        joined += p;
    }
    // Blanks at the breaks are dropped, so both sides are compared without any.
    QString expected = remark;
    expected.remove(' ');
    joined.remove(' ');
    EXPECT_EQ(joined, expected);
}

TEST(TextRoutinesTest, SenseNulTurnsOnlyNullIntoEmptyText)
{
    struct Case {
        QVariant value;
        QVariant expected;
    };
    const QList<Case> cases{
        {QVariant(), QVariant(QString())},
        {QVariant(QMetaType::fromType<QString>()), QVariant(QString())},
        {QVariant(QMetaType::fromType<int>()), QVariant(QString())},
        {QVariant(0), QVariant(0)},
        {QVariant(QString("")), QVariant(QString(""))},
        {QVariant(QString("EA3XYZ")), QVariant(QString("EA3XYZ"))},
        {QVariant(12.5), QVariant(12.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString() + " " + QString::number(c.value.typeId()).toStdString());
        const QVariant result = SenseNul(c.value);
        EXPECT_FALSE(result.isNull());
        EXPECT_EQ(result, c.expected);
        // QVariant can find two numbers of different types equal, so the type is compared
        // separately.
        EXPECT_EQ(result.typeId(), c.expected.typeId());
    }
}

}  // namespace
