/*
 * Puts the log grid's table model to work on a contest file: how typed text becomes a stored value
 * and back, how an edit waits in its row until storeRow writes it, and what a write does when the
 * QSO has changed or the file is held. QSOs go into the file through the builder, and setSource
 * then gives the model the list's query, so rows stored later show only after a further read.
 * Results are often checked on both sides, in the model and in the file, because a pending edit
 * makes the two differ.
 */
#include "log/QsoGridModel.h"

#include "log/LogSession.h"
#include "shell/Translation.h"
#include "support/ContestBuilder.h"
#include "support/HeldFile.h"
#include "support/StatementLog.h"
#include "support/TempFolder.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::Qso;

namespace {

// The order of the members matters: list is initialised from contest, so it must come after it.
// Destruction runs the other way, so the model goes first, while the contest and its folder still
// exist.
class QsoGridModelTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
    ContestBuilder contest;
    int list = contest.list();
    QsoGridModel model;

    // The session ends with this call while the model goes on being used, so nothing the model
    // keeps may depend on that session object staying alive. A second call replaces the source, as
    // the test of locked columns does to turn the grid read-only.
    void open(bool readOnly = false)
    {
        const LogSession session(contest.contest(), list);
        model.setSource(session.db(), session.logSql(), session.logParams(), readOnly);
    }
    // Takes the field's name, not a column number, so the tests hold if columns are moved. A row
    // equal to count() is the new-row line and is just as valid here.
    QModelIndex cell(int row, const char* field) const
    {
        return model.index(row, model.columnOf(QString::fromLatin1(field)));
    }
};

TEST(QsoGridModelValues, TypedValuesAreStoredAsTheirFieldHoldsThem)
{
    struct Case {
        const char* field;
        QVariant typed;
        // Tells apart two kinds of nothing: nullopt means the typed text is refused, an empty
        // QVariant that it is accepted and stored as null.
        std::optional<QVariant> expected;
    };
    // Dates are read day first, so 04/07/26 is 4 July, and the separators are required. Points
    // round to a whole number with halves going up: 12.5 gives 13, where rounding to even would
    // give 12. Clearing a field stores null, except NUL, which becomes 0. A callsign keeps the
    // case it was typed in; capitals come only from the display format.
    const std::vector<Case> cases = {
        {"DATA", "04/07/26", QDate(2026, 7, 4)},
        {"DATA", "4/7/2026", QDate(2026, 7, 4)},
        {"DATA", "31/02/26", std::nullopt},
        {"DATA", "040726", std::nullopt},
        {"DATA", "", QVariant()},
        {"HORA", "15:30", QTime(15, 30)},
        {"HORA", "25:00", std::nullopt},
        {"PERIODE", "2", QVariant(qint64(2))},
        {"PERIODE", "dos", std::nullopt},
        {"PUNTS", "12.5", QVariant(qint64(13))},
        {"NUL", "1", QVariant(1)},
        {"NUL", true, QVariant(1)},
        {"NUL", "", QVariant(0)},
        {"INDICATIU", "ea3xyz", QVariant("ea3xyz")},
        {"INDICATIU", "", QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed.toString().toStdString());
        EXPECT_EQ(QsoGridModel::toStored(QString::fromLatin1(c.field), c.typed), c.expected);
    }
}

TEST(QsoGridModelValues, ValuesAreShownByTheirColumnFormat)
{
    struct Case {
        QVariant value;
        const char* field;
        const char* format;
        const char* expected;
    };
    // A date shows the same whether it arrives as ISO text or as a QDate, and text that is no
    // date, such as 040726, is shown untouched. Grouping and capitals come from the format: 1234
    // gains its comma only with #,##0. NUL gives a word even with no format.
    const std::vector<Case> cases = {
        {"2026-07-04", "DATA", "DD/MM/YY", "04/07/26"},
        {QDate(2026, 7, 4), "DATA", "DD/MM/YY", "04/07/26"},
        {"040726", "DATA", "DD/MM/YY", "040726"},
        {"15:30:00", "HORA", "HH:MM", "15:30"},
        {1234, "PUNTS", "#,##0", "1,234"},
        {1234, "PUNTS", "", "1234"},
        {"ea3xyz/p", "INDICATIU", ">", "EA3XYZ/P"},
        {1, "NUL", "", "Sí"},
        {QVariant(), "INDICATIU", ">", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The expected text must be decoded as UTF-8: the accented letter of the NUL case takes
        // two bytes, which Latin-1 would turn into two characters.
        EXPECT_EQ(QsoGridModel::display(c.value, QString::fromLatin1(c.field), QString::fromLatin1(c.format)),
                  QString::fromUtf8(c.expected));
    }
}

TEST_F(QsoGridModelTest, AnEditWaitsInTheRowUntilTheRowIsStored)
{
    const qint64 id = contest.qso(list, Qso().call("EA3AAA"));
    open();
    ASSERT_EQ(model.count(), 1);
    ASSERT_EQ(model.rowCount(), 2);  // and the new-row line

    // From here to storeRow the row has two values: the model answers with the typed one, the file
    // still holds EA3AAA.
    ASSERT_TRUE(model.setData(cell(0, "INDICATIU"), QStringLiteral("EA3QQQ")));
    EXPECT_EQ(model.data(cell(0, "INDICATIU")).toString(), "EA3QQQ");
    EXPECT_EQ(contest.qsoField(id, "INDICATIU").toString(), "EA3AAA");
    EXPECT_EQ(model.editingRow(), 0);

    // Returns the row written, ends the edit, so that editingRow falls back to -1, and leaves the
    // QSO's key in lastModified.
    EXPECT_EQ(model.storeRow(), 0);
    EXPECT_EQ(contest.qsoField(id, "INDICATIU").toString(), "EA3QQQ");
    EXPECT_EQ(model.editingRow(), -1);
    EXPECT_EQ(model.lastModified(), id);
}

// The column hooks belong to setData and the row hook to storeRow. They hold references to locals
// of the test while the model is a member of the fixture, so they must not run once the body has
// returned.
TEST_F(QsoGridModelTest, HooksRunAroundEachTypedValueAndEachWrite)
{
    contest.qso(list, Qso().call("EA3AAA"));
    open();
    QStringList calls;
    // Receives the value the cell had before the typing; the flag is left as it came, and the
    // change goes ahead.
    model.hooks().beforeColUpdate = [&](int column, const QVariant& before, bool&) {
        calls << QStringLiteral("before %1 %2").arg(model.column(column).dataField.toUpper(), before.toString());
    };
    // By now the row already answers with the new value, which is why text() gives EA3QQQ here
    // although nothing has been written yet.
    model.hooks().afterColUpdate = [&](int column) {
        calls << QStringLiteral("after %1 %2").arg(model.column(column).dataField.toUpper(), model.text(0, "INDICATIU"));
    };
    model.hooks().afterUpdate = [&](int row) { calls << QStringLiteral("written %1").arg(row); };

    model.setData(cell(0, "INDICATIU"), QStringLiteral("EA3QQQ"));
    model.setData(cell(0, "INDICATIU"), QStringLiteral("EA3QQQ"));  // unchanged: no hooks
    model.storeRow();
    EXPECT_EQ(calls, QStringList({"before INDICATIU EA3AAA", "after INDICATIU EA3QQQ", "written 0"}));
}

TEST_F(QsoGridModelTest, TypingOnTheNewRowLineStartsAndWritesANewQso)
{
    contest.qso(list, Qso().call("EA3AAA"));
    open();
    int started = 0;
    // Runs once, at the first value typed on the line, and fills in what the operator did not
    // type. Its own setValue calls on the same row must not start another QSO, hence the count of
    // 1 below. Without the list's key set here, the new QSO would not be tied to this list.
    model.hooks().onAddNew = [&] {
        ++started;
        model.setValue(1, QStringLiteral("ID LLISTA"), list);
        model.setValue(1, QStringLiteral("DATA"), QStringLiteral("04/07/26"));
    };
    ASSERT_TRUE(model.isNewRowLine(1));
    model.setData(cell(1, "INDICATIU"), QStringLiteral("EA5BBB"));
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(model.editingNewRow());
    EXPECT_EQ(model.data(cell(1, "DATA")).toString(), "04/07/26");

    EXPECT_EQ(model.storeRow(), 1);
    EXPECT_EQ(model.count(), 2);
    // Two stored QSOs and a fresh new-row line: the line typed on has become row 1, and another
    // follows it.
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(contest.qsoField(model.lastModified(), "INDICATIU").toString(), "EA5BBB");
    // The hook gave the date as typed, 04/07/26; the file holds it in ISO form, so the conversion
    // happened on the way in.
    EXPECT_EQ(contest.qsoField(model.lastModified(), "DATA").toString(), "2026-07-04");
    EXPECT_EQ(contest.qsoField(model.lastModified(), "ID LLISTA").toInt(), list);
    EXPECT_EQ(model.data(cell(1, "Status")).toString(), "Ok");
}

TEST_F(QsoGridModelTest, AValueItsFieldCannotHoldIsRefused)
{
    const qint64 id = contest.qso(list, Qso().at("2026-07-04", "15:00:00"));
    open();
    int refused = 0;
    QObject::connect(&model, &QsoGridModel::valueRefused, [&] { ++refused; });
    // There is no 31 February, so the signal fires once and the cell keeps its old date. The
    // storeRow that follows must leave the stored date alone too.
    model.setData(cell(0, "DATA"), QStringLiteral("31/02/26"));
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(model.data(cell(0, "DATA")).toString(), "04/07/26");
    model.storeRow();
    EXPECT_EQ(contest.qsoField(id, "DATA").toString(), "2026-07-04");

    // What the procedures make of a typed value is what counts.
    model.hooks().afterColUpdate = [&](int) { model.setValue(0, "DATA", QStringLiteral("05/07/26")); };
    // On its own 050726 would be refused for want of separators. The hook has put 05/07/26 in its
    // place by the time the value is judged, so the count of refusals stays at 1 and 5 July is
    // stored.
    model.setData(cell(0, "DATA"), QStringLiteral("050726"));
    EXPECT_EQ(refused, 1);
    model.storeRow();
    EXPECT_EQ(contest.qsoField(id, "DATA").toString(), "2026-07-05");
}

TEST_F(QsoGridModelTest, LockedColumnsAndASearchCannotBeEdited)
{
    contest.qso(list, Qso());
    open();
    // This is a copy: locking a column in it has no effect on the grid until setColumns hands the
    // whole list back.
    QList<GridColumn> columns = model.columns();
    columns[model.columnOf("INDICATIU")].locked = true;
    model.setColumns(columns);
    EXPECT_FALSE(model.flags(cell(0, "INDICATIU")) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(cell(0, "HORA")) & Qt::ItemIsEditable);
    // Status cannot be edited although the test never locked it, unlike HORA just above, which is
    // open to typing.
    EXPECT_FALSE(model.flags(cell(0, "Status")) & Qt::ItemIsEditable);

    open(true);
    EXPECT_EQ(model.rowCount(), 1);  // no new-row line
    EXPECT_FALSE(model.flags(cell(0, "HORA")) & Qt::ItemIsEditable);
    // The refusal is in setData itself, not just in the flags, so code that writes without asking
    // the flags first is stopped as well.
    EXPECT_FALSE(model.setData(cell(0, "HORA"), QStringLiteral("16:00")));
}

TEST_F(QsoGridModelTest, HeadersGiveCaptionsAndBoundFieldsAndTakeTranslations)
{
    open();
    // The lookup ignores case: the column is found as INDICATIU though its field name reads
    // Indicatiu. The list has no QSOs here, as headers need no rows.
    const int c = model.columnOf("INDICATIU");
    EXPECT_EQ(model.headerData(c, Qt::Horizontal, FieldNameRole).toString(), "Indicatiu");
    EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), "Indicativo");
    // Setting the header's display text replaces the column's caption, which is how a translation
    // reaches the grid.
    EXPECT_TRUE(model.setHeaderData(c, Qt::Horizontal, QStringLiteral("Indicatiu"), Qt::DisplayRole));
    EXPECT_EQ(model.column(c).caption, "Indicatiu");
    EXPECT_TRUE(model.headerData(23, Qt::Horizontal, FieldNameRole).toString().isEmpty());
}

TEST_F(QsoGridModelTest, RecordsAreAddedAndRemovedDirectly)
{
    const qint64 first = contest.qso(list, Qso().call("EA3AAA"));
    open();
    // Values are given as the file stores them, an ISO date and a time with seconds, and the row
    // is written at once without a storeRow. It goes after the rows already there, hence row 1.
    const int row = model.addRecord({{"ID LLISTA", list}, {"DATA", "2026-07-04"}, {"HORA", "16:00:00"}});
    EXPECT_EQ(row, 1);
    EXPECT_EQ(model.count(), 2);
    EXPECT_EQ(model.rowOfId(model.lastModified()), 1);
    model.removeRecord(0);
    EXPECT_EQ(model.count(), 1);
    // A null key read back means the QSO is gone from the file, not merely from the grid.
    EXPECT_TRUE(contest.qsoField(first, "ID").isNull());
}

// Another station writes the QSO the grid shows between this station's read
// and its write: a correction or a delete names the QSO as read and acts on
// nothing where it has since become another QSO; a recount of its points
// leaves it the same QSO. A question's answer acts on the QSO as the
// question showed it, even once the grid has read it again.
TEST_F(QsoGridModelTest, AWriteActsOnlyOnTheQsoAsItWasRead)
{
    struct Case {
        const char* name;
        const char* peerWrite;  // on the QSO, by its key; empty: deleted
        bool sameQso;           // still the QSO read: the write goes through
        bool readAgain;         // the grid reads the rows again before the write
    };
    // What names a QSO here includes its callsign, to the letter's case, its number, list,
    // received exchange, locator and annulled mark. Points and the repeat mark do not count, so
    // the recount alone lets the write through. In the last case the grid already shows the new
    // callsign, yet the write is refused, because it is held to the picture taken earlier.
    const std::vector<Case> cases = {
        {"another callsign", "UPDATE [QSO] SET [INDICATIU] = 'XQ3006U' WHERE [ID] = ?", false, false},
        {"the callsign's case", "UPDATE [QSO] SET [INDICATIU] = 'xq1005U' WHERE [ID] = ?", false, false},
        {"the received exchange", "UPDATE [QSO] SET [CONTROL REBUT] = '006' WHERE [ID] = ?", false, false},
        {"another number", "UPDATE [QSO] SET [NUM QSO] = 7 WHERE [ID] = ?", false, false},
        {"another list", "UPDATE [QSO] SET [ID LLISTA] = (SELECT max([ID LLISTA]) FROM [Llistes]) WHERE [ID] = ?", false, false},
        {"annulled", "UPDATE [QSO] SET [NUL] = 1 WHERE [ID] = ?", false, false},
        {"another locator", "UPDATE [QSO] SET [QTH LOCATOR] = 'JN11AA' WHERE [ID] = ?", false, false},
        {"deleted", "", false, false},
        {"recounted", "UPDATE [QSO] SET [PUNTS] = 99, [REPETIT] = 1 WHERE [ID] = ?", true, false},
        {"another callsign, read again", "UPDATE [QSO] SET [INDICATIU] = 'XQ3006U' WHERE [ID] = ?", false, true},
    };
    const Database peer = contest.db();
    // Being the newest, it has the highest key, and the case that moves the QSO to max([ID
    // LLISTA]) relies on that. Without it the highest could be the QSO's own list, and nothing
    // would change.
    contest.list();  // another list of the contest, the last one
    for (const Case& c : cases) {
        for (const bool deleting : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (deleting ? ", a delete" : ", a correction"));
            contest.db().exec(QStringLiteral("DELETE FROM [QSO]"));
            const qint64 id = contest.qso(list, Qso().call("XQ1005U").serial(5).received("005"));
            open();
            ASSERT_EQ(model.count(), 1);
            // Must be taken before the peer writes: it stands for the QSO as the operator saw it
            // when asked.
            const ReadQso asked = model.asRead(0);
            if (*c.peerWrite)
                peer.exec(QString::fromLatin1(c.peerWrite), {id});
            else
                peer.exec(QStringLiteral("DELETE FROM [QSO] WHERE [ID] = ?"), {id});
            // Joins every field of the stored row, so a change to any of them shows up in the
            // comparison; a deleted QSO gives an empty text.
            const auto peersQso = [&] {
                const QList<QSqlRecord> r = peer.select(QStringLiteral("SELECT * FROM [QSO] WHERE [ID] = ?"), {id});
                QStringList values;
                for (const QSqlRecord& rec : r)
                    for (int i = 0; i < rec.count(); ++i)
                        values << rec.value(i).toString();
                return values.join(u'|');
            };
            // Taken after the peer's write and before this station's, so a refused write is
            // measured against what the other station left.
            const QString before = peersQso();
            if (c.readAgain)
                model.reread();
            bool refused = false;
            try {
                if (deleting) {
                    model.removeRecord(0, {}, &asked);
                } else {
                    // Ties the edit to the picture in asked instead of to the row as the grid
                    // holds it now, which matters once reread has run.
                    ASSERT_TRUE(model.editAsRead(0, asked));
                    model.setValue(0, QStringLiteral("CONTROL REBUT"), QStringLiteral("123"));
                    model.storeRow();
                }
            } catch (const RowChanged& e) {
                refused = true;
                EXPECT_EQ(e.id(), id);
            }
            EXPECT_EQ(refused, !c.sameQso);
            if (refused) {
                EXPECT_EQ(peersQso().toStdString(), before.toStdString());  // nothing of the other's changed
            } else if (deleting) {
                EXPECT_TRUE(contest.qsoField(id, "ID").isNull());
                EXPECT_EQ(model.count(), 0);
            } else {
                EXPECT_EQ(contest.qsoField(id, "CONTROL REBUT").toString(), "123");
                // The grid read the QSO before the recount, so a statement writing back every
                // column as read would undo the 99. Just what was edited may be written.
                EXPECT_EQ(contest.qsoField(id, "PUNTS").toInt(), 99);  // the other's recount stays
            }
        }
    }
}

// A value written into a stored QSO names the QSO as read in its own
// statement: nothing is read before the write, and the row is read back
// once, as written.
TEST_F(QsoGridModelTest, AStoredQsosWriteIsCheckedByTheWriteItselfAndReadBackOnce)
{
    const qint64 id = contest.qso(list, Qso().call("XQ1005U").serial(5).received("005"));
    open();
    model.setValue(0, QStringLiteral("CONTROL REBUT"), QStringLiteral("123"));
    // Begun after open and setValue, so it gathers the statements of storeRow alone. The counts
    // are made before qsoField reads the file again further down.
    const test::StatementLog log(contest.db());
    ASSERT_EQ(model.storeRow(), 0);
    QStringList reads, writes;
    for (const QString& sql : log.started()) {
        if (sql.startsWith(QLatin1String("SELECT")) && sql.contains(QLatin1String("WHERE [ID] = ?")))
            reads << sql;
        if (sql.startsWith(QLatin1String("UPDATE [QSO]")))
            writes << sql;
    }
    ASSERT_EQ(writes.size(), 1) << log.started().join(u'\n').toStdString();
    // Only the text after the first WHERE is searched. CONTROL REBUT is also the column being set,
    // so looking through the whole statement would prove nothing about the condition.
    for (const char* field : {"[ID]", "[INDICATIU]", "[NUM QSO]", "[CONTROL REBUT]", "[NUL]"})
        EXPECT_TRUE(writes.first().section(QStringLiteral(" WHERE "), 1).contains(QLatin1String(field))) << field;
    EXPECT_EQ(reads.size(), 1) << log.started().join(u'\n').toStdString();
    EXPECT_LT(log.started().indexOf(writes.first()), log.started().indexOf(reads.first()));
    EXPECT_EQ(contest.qsoField(id, "CONTROL REBUT").toString(), "123");
    EXPECT_EQ(model.text(0, QStringLiteral("CONTROL REBUT")), "123");
    EXPECT_EQ(model.data(cell(0, "Status")).toString(), "Ok");
}

// A row read again without a write shows what is stored now, and a later
// write of it is judged against that. The grid, painted before each, shows
// the row as read again and as written.
TEST_F(QsoGridModelTest, ARowReadAgainIsWrittenAsNowRead)
{
    const qint64 id = contest.qso(list, Qso().call("XQ1005U").serial(5).received("005"));
    open();
    EXPECT_EQ(model.data(cell(0, "INDICATIU")).toString(), "XQ1005U");
    EXPECT_EQ(model.data(cell(0, "CONTROL REBUT")).toString(), "005");
    contest.db().exec(QStringLiteral("UPDATE [QSO] SET [INDICATIU] = 'XQ3006U' WHERE [ID] = ?"), {id});
    // Unlike an edit started with an earlier picture, the row now takes the stored callsign as its
    // own, so the later storeRow finds the QSO unchanged and goes through.
    model.rereadRow(0);
    EXPECT_EQ(model.text(0, QStringLiteral("INDICATIU")), "XQ3006U");
    EXPECT_EQ(model.data(cell(0, "INDICATIU")).toString(), "XQ3006U");
    model.setValue(0, QStringLiteral("CONTROL REBUT"), QStringLiteral("123"));
    EXPECT_EQ(model.storeRow(), 0);
    EXPECT_EQ(contest.qsoField(id, "CONTROL REBUT").toString(), "123");
    EXPECT_EQ(contest.qsoField(id, "INDICATIU").toString(), "XQ3006U");
    EXPECT_EQ(model.data(cell(0, "CONTROL REBUT")).toString(), "123");
}

// A refresh forgot the rows (another station changed one) and a third
// station holds the whole file past the wait: what a key needs of a row
// is the QSO as last read, never a failure nor a blank, and a write named
// on that picture is refused where the row changed, once the file is free.
TEST_F(QsoGridModelTest, ARowTheHeldFileKeepsFromBeingReadAgainIsTheQsoAsLastRead)
{
    const qint64 kept = contest.qso(list, Qso().call("XQ1005U").serial(5).received("005"));
    const qint64 changed = contest.qso(list, Qso().call("XQ1006U").serial(6).received("006"));
    // SQLite then gives up on a locked file after 100 ms, which keeps the reads made while the
    // file is held short.
    contest.db().scalar(QStringLiteral("PRAGMA busy_timeout = 100"));
    open();
    // The row has to be read once before it changes, or there would be no last reading to fall
    // back on.
    ASSERT_EQ(model.storedValue(1, QStringLiteral("NUM QSO")).toLongLong(), 6);
    contest.db().exec(QStringLiteral("UPDATE [QSO] SET [INDICATIU] = 'XQ3006U' WHERE [ID] = ?"), {changed});
    model.reread();
    std::vector<ReadQso> asked;
    {
        const test::HeldFile held(folder.file(QStringLiteral("Contest.mdb")), true);
        ASSERT_TRUE(held.held());
        // Shows that a plain read really fails now. Otherwise the checks below could pass simply
        // by reading the file.
        ASSERT_THROW(contest.db().scalar(QStringLiteral("SELECT count(*) FROM [QSO]")), DbError);
        for (const int row : {0, 1}) {
            SCOPED_TRACE(row);
            // Row 1 must still answer XQ1006U, though the file already has XQ3006U: the change
            // came after the last reading.
            const char* call = row == 0 ? "XQ1005U" : "XQ1006U";
            EXPECT_EQ(model.storedValue(row, QStringLiteral("NUM QSO")).toLongLong(), 5 + row);
            EXPECT_EQ(model.record(row).value(QStringLiteral("INDICATIU")).toString(), call);
            EXPECT_EQ(model.data(cell(row, "INDICATIU")).toString(), call);
            asked.push_back(model.asRead(row));
        }
    }
    ASSERT_TRUE(model.editAsRead(0, asked.at(0)));
    model.setValue(0, QStringLiteral("CONTROL REBUT"), QStringLiteral("123"));
    EXPECT_EQ(model.storeRow(), 0);
    EXPECT_EQ(contest.qsoField(kept, "CONTROL REBUT").toString(), "123");
    ASSERT_TRUE(model.editAsRead(1, asked.at(1)));
    model.setValue(1, QStringLiteral("CONTROL REBUT"), QStringLiteral("123"));
    // Starting the edit succeeds; the clash with the changed callsign comes out only at the write,
    // and the received exchange stays 006.
    EXPECT_THROW(model.storeRow(), RowChanged);
    EXPECT_EQ(contest.qsoField(changed, "CONTROL REBUT").toString(), "006");
}

// Another list picked while a third station holds the whole file, its
// tables not yet read by this connection: the grid stays on its list and
// goes on writing it once the file is free.
TEST_F(QsoGridModelTest, AListTheHeldFileKeepsFromBeingReadLeavesTheGridWritingItsOwn)
{
    const qint64 kept = contest.qso(list, Qso().call("XQ1005U").serial(5).received("005"));
    const int other = contest.list();
    contest.qso(other, Qso().call("XQ2001U"));
    open();
    ASSERT_EQ(model.count(), 1);
    const LogSession session(contest.contest(), other);
    // Undone, a write leaves the connection to read the file's tables again.
    contest.db().begin();
    contest.db().rollback();
    {
        const test::HeldFile held(folder.file(QStringLiteral("Contest.mdb")), true);
        ASSERT_TRUE(held.held());
        const Database::Patience once(contest.db(), 50);
        // Caught by hand and not with EXPECT_THROW, because the kind of error matters: it must say
        // that another holds the file, which a missing table, for one, would not.
        try {
            model.setSource(session.db(), session.logSql(), session.logParams(), false);
            ADD_FAILURE() << "another list read from a held file";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.heldByAnother()) << e.what();
        }
    }
    // Still the QSO of the first list, not XQ2001U, and the write below shows that the grid's link
    // to it works as well as its display.
    EXPECT_EQ(model.text(0, QStringLiteral("INDICATIU")), "XQ1005U");
    model.setValue(0, QStringLiteral("CONTROL REBUT"), QStringLiteral("123"));
    EXPECT_EQ(model.storeRow(), 0);
    EXPECT_EQ(contest.qsoField(kept, "CONTROL REBUT").toString(), "123");
}

// The list's kept count sizes the read of its keys: fewer, as many, more,
// none, or a damaged figure, every QSO is read in its order and those
// logged afterwards are taken in.
TEST_F(QsoGridModelTest, TheKeptCountOnlySizesTheReadOfTheRows)
{
    for (const char* call : {"EA3AAA", "EA3BBB", "EA3CCC"})
        contest.qso(list, Qso().call(call));
    // Counts the QSOs logged by the passes so far. The list is never emptied, so the first pass
    // opens on 3 rows and the sixth on 8.
    int next = 0;
    // The figure is a hint and must not be trusted as a size: eight-byte keys for 10^15 rows would
    // take 8,000 terabytes, and -5 turned unsigned would be enormous.
    for (const qint64 expected : {qint64(0), qint64(2), qint64(3), qint64(100000), qint64(-5),
                                  qint64(1'000'000'000'000'000)}) {
        SCOPED_TRACE(expected);
        QsoGridModel read;
        // Has to come before setSource, since that is the read it sizes.
        read.expectRows(expected);
        const LogSession session(contest.contest(), list);
        ASSERT_NO_THROW(read.setSource(session.db(), session.logSql(), session.logParams(), false));
        ASSERT_EQ(read.count(), 3 + next);
        EXPECT_EQ(read.text(0, QStringLiteral("INDICATIU")), "EA3AAA");
        EXPECT_EQ(read.text(2, QStringLiteral("INDICATIU")), "EA3CCC");
        contest.qso(list, Qso().call(QStringLiteral("EA4A%1").arg(QChar(u'A' + next))));
        ++next;
        read.requery();
        EXPECT_EQ(read.count(), 3 + next);
        // next has already moved on, hence the - 1: after the first pass the new QSO is on row 3
        // with the call EA4AA.
        EXPECT_EQ(read.text(2 + next, QStringLiteral("INDICATIU")), QStringLiteral("EA4A%1").arg(QChar(u'A' + next - 1)));
    }
}

// A source whose rows cannot be read leaves the grid on the rows and the
// query it had.
TEST_F(QsoGridModelTest, ASourceThatCannotBeReadLeavesTheGridAsItWas)
{
    contest.qso(list, Qso().call("EA3AAA"));
    open();
    // Kept to compare after the failure, as setSource must not swap the query before the new rows
    // have been read.
    const QString sql = model.sql();
    const LogSession session(contest.contest(), list);
    EXPECT_THROW(model.setSource(session.db(), QStringLiteral("SELECT * FROM [no such table] WHERE [ID] > 0 ORDER BY [ID]"),
                                 {}, false),
                 DbError);
    EXPECT_EQ(model.sql(), sql);
    ASSERT_EQ(model.count(), 1);
    EXPECT_EQ(model.text(0, QStringLiteral("INDICATIU")), "EA3AAA");
    contest.qso(list, Qso().call("EA3BBB"));
    // Rows left on screen would not prove the old query still works; taking in EA3BBB through it
    // does.
    model.readChanges();
    EXPECT_EQ(model.count(), 2);
}

}  // namespace
