// A short contest typed into the log window as an operator would: through
// the grid's cells and through the quick-entry line, with its mistakes.
#include "log/CellValidation.h"
#include "log/CrashMarker.h"
#include "log/LogEntry.h"
#include "log/LogSession.h"
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "scoring/ListFigures.h"
#include "LogWindowFixture.h"
#include "shell/KeySender.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "support/ContestBuilder.h"
#include "support/StatementLog.h"
#include "support/Waiting.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolBar>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTableView>
#include <gtest/gtest.h>

#include <functional>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Part;
using kx::test::Qso;

namespace {

// The colour of a worked square on the map image. qRgb() sets the alpha byte to 255, so the
// constant can be compared directly with what pixel() returns for an opaque pixel.
const QRgb kRed = qRgb(255, 0, 0);

// Adds to the shared log window fixture the ways an operator enters a QSO, through a grid cell or
// through the quick-entry line, and the ways a test looks at the result: the message boxes shown,
// the numbered labels and the marks on the map. The helpers work on the window `w`, so a test has
// to call open() before it uses them.
class QsoEntryWindowTest : public test::LogWindowFixture {
protected:
    LogEntry* entry() const { return LogEntry::of(*w); }

    // Types `text` into a cell, as the grid's editor hands it over.
    void type(int row, const char* field, const QString& text)
    {
        // The column is looked up by its field name, so the tests don't depend on the order of the
        // grid's columns. Passing a row equal to m()->count() addresses the new-row line, and the
        // first value typed there makes the QSO.
        const QModelIndex cell = m()->index(row, m()->columnOf(QString::fromLatin1(field)));
        // The cursor moves before the value is handed over, as it does for an operator, so what
        // the window does on a change of row has already happened when the value is checked.
        w->grid()->setCurrentIndex(cell);
        // setData() also answers true for a value that is refused with a message: "jn12" as a
        // locator passes here and shows up in shown(). A test of a refusal must therefore look at
        // the messages or at the cell. A failed ASSERT leaves this helper, not the test that
        // called it.
        ASSERT_TRUE(m()->setData(cell, text));
    }
    // Enters a whole quick-entry line as one text followed by Enter. It doesn't move the cursor,
    // so the line makes a new QSO or corrects the current one depending on whether Down was
    // pressed first.
    void quickLine(const QString& line)
    {
        auto* text3 = w->findChild<QLineEdit*>("Text3");
        text3->setText(line);
        press(text3, Qt::Key_Return);
        // An emptied line edit is the sign that Enter took the line. Values refused or warned
        // about on the way are seen through shown().
        EXPECT_TRUE(text3->text().isEmpty());
    }
    // Returns the texts of the boxes shown since the last call and forgets them, so each
    // expectation covers just the steps after the one before it. A box nobody asked about stays in
    // the list and makes the next comparison fail.
    QStringList shown()
    {
        QStringList out;
        for (const RecordingMessageSink::Shown& s : messages.shown)
            out << s.box.text;
        messages.shown.clear();
        return out;
    }
    QString label(int n) const { return w->label(n)->text(); }
    // Tells whether a square is marked by sampling one pixel of the map. A square is 20 pixels
    // wide and 11 high, so an offset of 10 and 5 from its top left corner lands in the middle,
    // away from the borders.
    bool marked(const char* square) const
    {
        const std::optional<QPoint> at = logmapCorner(square);
        return w->shownMap().pixel(*at + QPoint(10, 5)) == kRed;
    }
    // Gives the top left corner of a four-character square on the map image. It works the position
    // out on its own, so a wrong mark can't be hidden by asking the window where it drew it. The
    // square must be written in capitals, since the character codes enter the sum directly.
    static std::optional<QPoint> logmapCorner(const char* s)
    {
        // A field (the two letters) takes 200 by 110 pixels and a square 20 by 11, with y growing
        // southwards while the latitude digit grows northwards. For "JN01" this gives a = 2, b =
        // 3, c = 0, d = 1, hence the corner (260, 333), and marked() samples (270, 338). For
        // "JO50" it gives (360, 234).
        const int a = s[0] - 72, b = 81 - s[1], c = s[2] - '0', d = s[3] - '0';
        return QPoint(60 + 200 * (a - 1) + 20 * c, 3 + 110 * b - 11 * (d - 1));
    }
    // A command of the log toolbar on `row`, answered Yes.
    void command(const char* key, int row)
    {
        w->grid()->setCurrentIndex(m()->index(row, m()->columnOf("INDICATIU")));
        // The answer has to be queued before the command is triggered, because the confirmation
        // box takes it while trigger() runs.
        messages.answers << MsgAnswer::Yes;
        button(key)->trigger();
        // Drops the confirmation box, so that a later shown() reports only what the test itself is
        // after.
        messages.shown.clear();
    }
};

// One expected row of the QSO table. The rows are filled by position, so the order of the fields
// must match the initialisers in the test. `net` is compared with INDICATIU NET, the callsign
// without its portable suffix, and `key` with ID MULTIPLICADOR. The serials are kept as text
// because their leading zeros are part of the value.
struct Stored {
    int numQso;
    const char *data, *hora;
    int periode;
    const char *indicatiu, *net, *sent, *rstRebut, *received, *locator, *grid;
    int qrb;
    const char* mode;
    int punts;
    bool repetit;
    const char *idRepeticio, *key;
};

// Follows one list from its first QSO to the closing of the window. The steps build on each other:
// rows, totals and duplicates checked late in the test come from values typed early, so a change
// to one QSO shifts the sums after it.
TEST_F(QsoEntryWindowTest, AShortContestTypedThroughTheGridAndTheQuickEntryLine)
{
    // A QSO earns its distance in kilometres times the factor of its mode, 1 for SSB and 2 for CW,
    // and a duplicate earns nothing. The final score is the sum of the points times the number of
    // different squares.
    contest.exchange(1).method(1).pointsPerKm(1.0).multipliers(1).repeatMultipliers(2).repeatQsos(false);
    contest.mode("SSB", "S", 1.0).mode("CW", "C", 2.0);
    contest.part(Part(1).from("2026-07-04", "14:00:00").to("2026-07-04", "22:00:00"))
        .part(Part(2).from("2026-07-05", "06:00:00").to("2026-07-05", "14:00:00"));
    list = contest.list(List().mode("SSB"));
    open();
    // The empty list got a first QSO to type into, and the marker names the list.
    ASSERT_EQ(m()->count(), 1);
    EXPECT_EQ(CrashMarker::read(), list);

    // QSO 1 in the first row.
    type(0, "HORA", "1510");
    // Callsigns and locators are typed in small letters here and stored in capitals, and the
    // received serial "5" becomes "005". The duplicate message further down quotes that padded
    // form.
    type(0, "INDICATIU", "ea3aaa");
    type(0, "CONTROL REBUT", "5");
    type(0, "QTH LOCATOR", "jn01ab");
    EXPECT_TRUE(shown().isEmpty());
    // 186 km in SSB at 1 point per km. The total is on the panel as soon as the locator is in,
    // without leaving the row.
    EXPECT_EQ(label(2), "186");

    // QSO 2 on the new-row line, with a square typed for a locator and an impossible date.
    type(1, "INDICATIU", "f6abc");
    type(1, "HORA", "1525");
    type(1, "CONTROL REBUT", "12");
    type(1, "QTH LOCATOR", "jn12");
    type(1, "QTH LOCATOR", "JN12DE");
    // Read as day, month and year, this is 31 February 2026. The value is refused and the QSO
    // keeps 2026-07-04, which the rows read back from the file confirm.
    type(1, "DATA", "310226");
    EXPECT_EQ(shown(), QStringList({"QTH Locator erróneo", "Fecha / Hora errónea"}));

    // QSO 3: the same station again.
    type(2, "INDICATIU", "EA3AAA/P");
    EXPECT_EQ(shown(), QStringList({"QSO REPETIDO!! Se contactó con EA3AAA/P el 04/07/26 a las 15:10\r\r"
                                    "Control enviado : 001 - Control recibido : 005"}));
    type(2, "HORA", "1540");
    type(2, "CONTROL REBUT", "9");
    type(2, "QTH LOCATOR", "jn01ab");

    // QSO 4 after the end of part 1 and before part 2: a warning, and the part stays.
    type(3, "HORA", "2330");
    EXPECT_EQ(shown(), QStringList({"QSO fuera de horario"}));
    type(3, "INDICATIU", "DL1XYZ");
    type(3, "CONTROL REBUT", "3");
    type(3, "QTH LOCATOR", "JO50AA");

    // The mode of QSO 2 by its letter.
    type(1, "INDICATIU", "F6ABC");
    w->grid()->setCurrentIndex(m()->index(1, m()->columnOf("MODE")));
    // The letter is the one given with the mode in the contest's rules. The change scores the QSO
    // again: 84 km times 2 makes 168 points.
    press(w->grid(), Qt::Key_C, Qt::NoModifier, "c");
    EXPECT_EQ(m()->text(1, "MODE"), "CW");

    // The quick-entry line: Down reaches the new QSO position.
    state().ModeTACLog = true;
    auto* text3 = w->findChild<QLineEdit*>("Text3");
    // Down leads to the new QSO from the last one, so the cursor is put on row 3 of the four rows
    // first.
    w->grid()->setCurrentIndex(m()->index(3, 0));
    press(text3, Qt::Key_Down);
    EXPECT_TRUE(m()->isNewRowLine(w->currentRow()));
    EXPECT_FALSE(w->label(25)->isHidden());
    // The values are taken in the order they are typed. The time comes first, while the date is
    // still the one carried over from the previous QSO, which explains the warning. The date then
    // moves the QSO into part 2. "59011" is split into the report 59 and the serial 011.
    quickLine("8.15 20260705 ea5xyz 59011 in80aa");
    EXPECT_EQ(shown(), QStringList({"QSO fuera de horario"}));  // 08:15 of the 4th, before the date came
    EXPECT_EQ(w->currentRow(), 4);
    press(text3, Qt::Key_F7);  // SSB to CW
    press(text3, Qt::Key_Down);
    // A callsign with awkward characters: the semicolon is dropped, while the apostrophe and the ñ
    // are kept, giving EA3'XÑ. The apostrophe has to survive the SQL that stores the QSO and looks
    // for duplicates. Date, time and mode aren't typed, so they carry over from the QSO before:
    // 08:15 on the 5th, in CW.
    quickLine("ea3'x;ñ 57 002 jn11dl");
    press(text3, Qt::Key_Down);
    quickLine("EA3AAA 59 013 JN01AB");
    EXPECT_EQ(shown(), QStringList({"QSO REPETIDO!! Se contactó con EA3AAA el 04/07/26 a las 15:10\r\r"
                                    "Control enviado : 001 - Control recibido : 005"}));
    // 186 + 168 + 0 + 1130 + 1086 + 16 + 0 = 2,586, the two zeros being the duplicates of EA3AAA.
    // The squares JN01, JN12, JO50, IN80 and JN11 make 5 multipliers, and 2,586 times 5 is 12,930.
    EXPECT_EQ(label(2), "2,586");
    EXPECT_EQ(label(3), "5");
    EXPECT_EQ(label(4), "12,930");
    for (const char* square : {"JN01", "JN12", "JO50", "IN80", "JN11"})
        EXPECT_TRUE(marked(square)) << square;

    // Annulling the first QSO of EA3AAA leaves the later ones duplicates;
    // restoring it gives its points back.
    command("ANULAR", 0);
    // Without the 186 points of QSO 1 the sum is 2,400. The later QSOs from JN01 are still
    // duplicates and bring no multiplier, so the square is lost too, leaving 4 and a score of
    // 2,400 times 4.
    EXPECT_EQ(label(2), "2,400");
    EXPECT_EQ(label(3), "4");
    EXPECT_EQ(label(4), "9,600");
    EXPECT_EQ(m()->value(2, "REPETIT").toInt(), 1);
    // The log commands follow the cell under the cursor.
    w->grid()->setCurrentIndex(m()->index(0, m()->columnOf("QTH LOCATOR")));
    EXPECT_EQ(main.menuItem("M_AnularQSO")->text(), "Recuperar QSO con EA3AAA");
    EXPECT_EQ(button("ANULAR")->toolTip(), "Recuperar QSO con EA3AAA");
    EXPECT_TRUE(button("ANULAR")->isChecked());
    EXPECT_EQ(button("BORRAR")->toolTip(), "Borrar QSO con EA3AAA");
    EXPECT_EQ(main.menuItem("M_Info")->text(), "Info. sobre EA3AAA");
    // The same command restores a QSO that is already annulled, so running it twice must lead back
    // to exactly the earlier score.
    command("ANULAR", 0);
    EXPECT_EQ(label(4), "12,930");
    EXPECT_EQ(m()->value(0, "PUNTS").toInt(), 186);
    EXPECT_EQ(m()->value(0, "NUL").toInt(), 0);

    // Deleting it makes the next QSO of the station count.
    command("BORRAR", 0);
    // The rows have moved up by one: row 1 now holds EA3AAA/P, which was row 2. As the first
    // remaining QSO of the station it takes over the 186 points and the square JN01, so the score
    // and the mark don't change. The QSO of 5 July remains a duplicate, now of this one.
    EXPECT_EQ(m()->value(1, "PUNTS").toInt(), 186);  // the grid shows it too
    EXPECT_EQ(m()->value(1, "REPETIT").toInt(), 0);
    EXPECT_EQ(label(4), "12,930");
    EXPECT_TRUE(marked("JN01"));

    // The serials begin at 2 because deleting a QSO doesn't renumber the others. The points are
    // the distance times the mode's factor, for example 543 km in CW makes 1086, and the last row
    // has 0 as a duplicate. They add up to the same 2586 as before the deletion.
    const std::vector<Stored> expected = {
        {2, "2026-07-04", "15:25:00", 1, "F6ABC", "F6ABC", "002", "59", "012", "JN12DE", "JN12", 84, "CW", 168,
         false, "F6ABC", "JN12"},
        {3, "2026-07-04", "15:40:00", 1, "EA3AAA/P", "EA3AAA", "003", "59", "009", "JN01AB", "JN01", 186, "SSB", 186,
         false, "EA3AAA", "JN01"},
        {4, "2026-07-04", "23:30:00", 1, "DL1XYZ", "DL1XYZ", "004", "59", "003", "JO50AA", "JO50", 1130, "SSB", 1130,
         false, "DL1XYZ", "JO50"},
        {5, "2026-07-05", "08:15:00", 2, "EA5XYZ", "EA5XYZ", "005", "59", "011", "IN80AA", "IN80", 543, "CW", 1086,
         false, "EA5XYZ", "IN80"},
        {6, "2026-07-05", "08:15:00", 2, "EA3'XÑ", "EA3'XÑ", "006", "57", "002", "JN11DL", "JN11", 8, "CW", 16, false,
         "EA3'XÑ", "JN11"},
        {7, "2026-07-05", "08:15:00", 2, "EA3AAA", "EA3AAA", "007", "59", "013", "JN01AB", "JN01", 186, "CW", 0, true,
         "EA3AAA", "JN01"},
    };
    const QList<QSqlRecord> rows =
        contest.db().select(QStringLiteral("SELECT * FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [NUM QSO]"), {list});
    // Must be an ASSERT: the loop below reads both lists by the same index, and with fewer rows in
    // the file it would run past the end.
    ASSERT_EQ(rows.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const Stored& e = expected[i];
        const QSqlRecord& r = rows.at(qsizetype(i));
        SCOPED_TRACE(e.indicatiu);
        EXPECT_EQ(r.value("NUM QSO").toInt(), e.numQso);
        EXPECT_EQ(r.value("DATA").toString(), e.data);
        EXPECT_EQ(r.value("HORA").toString(), e.hora);
        EXPECT_EQ(r.value("PERIODE").toInt(), e.periode);
        EXPECT_EQ(r.value("INDICATIU").toString(), QString::fromUtf8(e.indicatiu));
        EXPECT_EQ(r.value("INDICATIU NET").toString(), QString::fromUtf8(e.net));
        EXPECT_EQ(r.value("CONTROL ENVIAT").toString(), e.sent);
        EXPECT_EQ(r.value("RST REBUT").toString(), e.rstRebut);
        EXPECT_EQ(r.value("CONTROL REBUT").toString(), e.received);
        EXPECT_EQ(r.value("QTH LOCATOR").toString(), e.locator);
        EXPECT_EQ(r.value("GRID").toString(), e.grid);
        EXPECT_EQ(r.value("QRB").toInt(), e.qrb);
        EXPECT_EQ(r.value("MODE").toString(), e.mode);
        EXPECT_EQ(r.value("PUNTS").toInt(), e.punts);
        EXPECT_EQ(r.value("REPETIT").toInt() != 0, e.repetit);
        EXPECT_EQ(r.value("NUL").toInt(), 0);
        EXPECT_EQ(r.value("ID REPETICIO").toString(), QString::fromUtf8(e.idRepeticio));
        EXPECT_EQ(r.value("ID MULTIPLICADOR").toString(), e.key);
        EXPECT_EQ(r.value("BANDA").toInt(), 144);
    }
    // The totals in the list's record are up to date while the window is still open. They don't
    // wait for the closing.
    EXPECT_EQ(contest.listField(list, "SUMAPUNTS").toInt(), 2586);
    EXPECT_EQ(contest.listField(list, "MULTIPLICADORS").toInt(), 5);
    EXPECT_EQ(contest.listField(list, "PUNTUACIO FINAL").toInt(), 12930);
    EXPECT_EQ(CrashMarker::read(), list);

    w->close();
    // The window is destroyed as well as closed before the record is read, so whatever it writes
    // on its way out is in the file. An orderly closing also takes the marker away, so one that is
    // still there tells of a log that was not closed properly.
    w.reset();
    EXPECT_EQ(contest.listField(list, "QSOS").toInt(), 6);
    EXPECT_EQ(contest.listField(list, "REPETITS").toInt(), 1);
    EXPECT_EQ(contest.listField(list, "NULS").toInt(), 0);
    EXPECT_FALSE(CrashMarker::exists());
}


// Goes through the keys of the grid on two QSOs and the new-row line below them, which is row 2
// here. The cursor, the counters and the queued answers carry over from one block to the next.
TEST_F(QsoEntryWindowTest, TheWindowsAndTheGridsKeys)
{
    list = contest.list();
    const int uhf = contest.list(List().band(432).title("EA3TST 432"));
    contest.qso(list, Qso().call("EA3AAA").at("2026-07-04", "15:00:00").sent("001"));
    contest.qso(list, Qso().call("EA3BBB").at("2026-07-04", "16:00:00").sent("002"));
    main.logChooser()->addItem("EA3TST 144", list);
    main.logChooser()->addItem("EA3TST 432", uhf);
    open();
    QTableView* grid = w->grid();
    // Builds the index anew at each use, because a QModelIndex kept across a change of the model
    // may no longer be valid.
    auto cell = [&](int row, const char* field) { return m()->index(row, m()->columnOf(field)); };
    // An empty list is handled separately because last() must not be called on one.
    auto lastSent = [&] { return keys.sent.isEmpty() ? QString() : keys.sent.last().keys; };

    // Shift and a function key run their Log menu entry itself, by name,
    // whatever the row disables: on the new-row line the first three are off.
    QStringList ran;
    // Records which menu entries really run, by listening to their triggered signal instead of
    // looking at their effects. F2, F3 and F9 belong to the second, third and ninth name of this
    // list.
    for (const char* name : {"M_BorrarQSO", "M_AnularQSO", "M_Info", "M_Buscar", "M_Rumbo", "M_ImpreQSOs",
                             "M_Mapas", "M_Estadis", "M_Grafic", "M_Sal_Log"}) {
        QAction* item = main.menuItem(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        QObject::connect(item, &QAction::triggered, item, [&ran, name] { ran << QString::fromLatin1(name); });
    }
    struct MenuKey {
        int row, key;
        const char* ran;  // nothing: a disabled entry
    };
    for (const MenuKey& k : std::vector<MenuKey>{{2, Qt::Key_F1, nullptr},
                                                 {2, Qt::Key_F3, nullptr},
                                                 {2, Qt::Key_F9, "M_Grafic"},
                                                 {0, Qt::Key_F3, "M_Info"},
                                                 {0, Qt::Key_F2, "M_AnularQSO"}}) {
        SCOPED_TRACE(k.key);
        grid->setCurrentIndex(cell(k.row, "INDICATIU"));
        ran.clear();
        // Annulling asks for confirmation, and No leaves the QSO as it is for the blocks below.
        // Keys that ask nothing leave their answer in the queue, so the queue is emptied after the
        // loop.
        messages.answers << MsgAnswer::No;
        press(grid, k.key, Qt::ShiftModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(ran, k.ran ? QStringList{QString::fromLatin1(k.ran)} : QStringList{});
    }
    messages.shown.clear();
    messages.answers.clear();
    // The keystrokes sent so far. The blocks for F8 and Delete count from here.
    const qsizetype sent = keys.sent.size();
    grid->setCurrentIndex(cell(2, "INDICATIU"));
    ran.clear();
    messages.answers << MsgAnswer::No;
    press(grid, Qt::Key_F12, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    // The question comes before the menu entry runs: after No, M_Sal_Log was never triggered. No
    // is also the default button, so a stray Enter doesn't leave the log.
    EXPECT_TRUE(ran.isEmpty());
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().box.title, "¿Salir del log?");
    EXPECT_EQ(messages.shown.last().box.defaultButton, MsgAnswer::No);

    // F8 types the portable suffix into a callsign only.
    grid->setCurrentIndex(cell(0, "INDICATIU"));
    press(grid, Qt::Key_F8);
    EXPECT_EQ(lastSent(), "/P");
    grid->setCurrentIndex(cell(0, "QTH LOCATOR"));
    press(grid, Qt::Key_F8);
    EXPECT_EQ(lastSent(), "/P");
    // lastSent() can't show that the second F8 sent nothing, since it would still return the "/P"
    // of the first. The count does: one keystroke more than before, not two.
    EXPECT_EQ(keys.sent.size(), sent + 1);

    // Delete on the new-row line is a Backspace; on a QSO it is left alone.
    grid->setCurrentIndex(cell(2, "INDICATIU"));
    press(grid, Qt::Key_Delete);
    EXPECT_EQ(lastSent(), "{BS}");
    grid->setCurrentIndex(cell(1, "INDICATIU"));
    press(grid, Qt::Key_Delete);
    // Still two keystrokes in all, the "/P" and the Backspace, so Delete on a stored QSO sent
    // nothing.
    EXPECT_EQ(keys.sent.size(), sent + 2);

    // Ctrl+Home and Ctrl+End go to the first and last QSO.
    press(grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid->currentIndex(), cell(0, "INDICATIU"));
    press(grid, Qt::Key_End, Qt::ControlModifier);
    // Row 1 is the last QSO, and the new-row line below it is not taken for one. The cursor stays
    // in its column both times.
    EXPECT_EQ(grid->currentIndex(), cell(1, "INDICATIU"));

    // Enter in the points: the next row, at the time, or at the callsign in real time.
    grid->setCurrentIndex(cell(0, "PUNTS"));
    press(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex(), cell(1, "HORA"));
    w->findChild<QCheckBox*>("Check1")->setChecked(true);
    press(grid, Qt::Key_Return);  // not the points column: only the next cell
    grid->setCurrentIndex(cell(0, "PUNTS"));
    press(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex(), cell(1, "INDICATIU"));
    w->findChild<QCheckBox*>("Check1")->setChecked(false);

    // F10 calls and stops while the call button is enabled.
    auto* call = w->findChild<QPushButton*>("Command3");
    // The key follows the state of the button: while it is disabled F10 does nothing, and once it
    // is enabled the same key starts and then stops the call, with the caption naming what the
    // next press will do.
    call->setEnabled(false);
    press(grid, Qt::Key_F10);
    EXPECT_FALSE(state().CridaActiva);
    call->setEnabled(true);
    press(grid, Qt::Key_F10);
    EXPECT_TRUE(state().CridaActiva);
    EXPECT_EQ(call->text(), "Parar (F10)");
    press(grid, Qt::Key_F10);
    EXPECT_FALSE(state().CridaActiva);
    EXPECT_EQ(call->text(), "Llamar (F10)");

    // Alt and a digit: the list of the chooser's entry.
    press(grid, Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(w->session()->idLlista(), list);
    press(grid, Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(w->session()->idLlista(), uhf);

    // Shift+F12 answered Yes leaves the log, from the new-row line too.
    grid->setCurrentIndex(m()->index(0, m()->columnOf("INDICATIU")));  // the empty list gets its first QSO
    grid->setCurrentIndex(m()->index(m()->rowCount() - 1, m()->columnOf("INDICATIU")));
    ASSERT_TRUE(m()->isNewRowLine(w->currentRow()));
    ran.clear();
    // Leftover answers are removed first, because they are taken in order and an earlier one would
    // be given in place of this Yes.
    messages.answers.clear();
    messages.answers << MsgAnswer::Yes;
    press(grid, Qt::Key_F12, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, QStringList{"M_Sal_Log"});
}

// A change of list also changes which QSO the commands act on, so the captions, the tool tips and
// the enabled and pressed states must be renewed with it. The test starts on an annulled QSO
// because that state differs most from the new-row line and would be the easiest to see if it
// stayed behind.
TEST_F(QsoEntryWindowTest, TheLogCommandsFollowTheListShownAfterAnAltDigitSwitch)
{
    list = contest.list(List().title("EA3TST 144"));
    const int empty = contest.list(List().band(432).title("EA3TST 432"));
    const int other = contest.list(List().band(1296).title("EA3TST 1296"));
    contest.qso(list, Qso().call("I1QQQ").at("2026-07-04", "15:00:00").annulled());
    contest.qso(other, Qso().call("EA3CCC").at("2026-07-04", "16:00:00"));
    for (int id : {list, empty, other})
        main.logChooser()->addItem(QString::number(id), id);
    open();
    QTableView* grid = w->grid();
    // The opened log has its cursor on the new-row line, so Up reaches the one QSO of the list.
    press(grid, Qt::Key_Up);
    ASSERT_EQ(main.menuItem("M_AnularQSO")->text(), "Recuperar QSO con I1QQQ");
    ASSERT_TRUE(button("ANULAR")->isChecked());

    // One key press and the state expected after it. `enabled` holds for the three commands alike,
    // and `pressed` for the ANULAR button, which stays down on an annulled QSO.
    struct Step {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        int list;
        bool enabled, pressed;
        QStringList captions;  // M_BorrarQSO, M_AnularQSO, M_Info
    };
    // Without a QSO the captions end after the space, with no callsign.
    const QStringList none = {"Borrar QSO con ", "Anular QSO con ", "Info. sobre "};
    // After each switch the cursor is on the new-row line, even in a list that has QSOs, so the
    // commands are off until Up is pressed. Coming back with Alt+1 must not bring back the caption
    // of I1QQQ either.
    const std::vector<Step> steps = {
        {"Alt+2 to the empty list", Qt::Key_2, Qt::AltModifier, empty, false, false, none},
        {"Alt+1 back", Qt::Key_1, Qt::AltModifier, list, false, false, none},
        {"Up to the annulled QSO", Qt::Key_Up, Qt::NoModifier, list, true, true,
         {"Borrar QSO con I1QQQ", "Recuperar QSO con I1QQQ", "Info. sobre I1QQQ"}},
        {"Alt+3 to a list with a QSO", Qt::Key_3, Qt::AltModifier, other, false, false, none},
        {"Up to its QSO", Qt::Key_Up, Qt::NoModifier, other, true, false,
         {"Borrar QSO con EA3CCC", "Anular QSO con EA3CCC", "Info. sobre EA3CCC"}},
        {"Alt+2 to the empty list again", Qt::Key_2, Qt::AltModifier, empty, false, false, none},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // A switch may move the focus, so the key goes to the widget that has it now, as a real
        // key press would, and to the grid if none has. With Alt the event also carries the digit
        // as text, so Qt::Key_2 comes with "2".
        press(QApplication::focusWidget() ? QApplication::focusWidget() : grid, s.key, s.mods,
              s.mods == Qt::AltModifier ? QString(QChar(u'0' + (s.key - Qt::Key_0))) : QString());
        QCoreApplication::processEvents();
        ASSERT_EQ(w->session()->idLlista(), s.list);
        QStringList captions;
        for (const char* item : {"M_BorrarQSO", "M_AnularQSO", "M_Info"}) {
            captions << main.menuItem(QString::fromLatin1(item))->text();
            EXPECT_EQ(main.menuItem(QString::fromLatin1(item))->isEnabled(), s.enabled) << item;
        }
        EXPECT_EQ(captions, s.captions);
        for (const char* key : {"BORRAR", "ANULAR", "INFO"}) {
            EXPECT_EQ(button(key)->isEnabled(), s.enabled) << key;
            // The first letter of the button's key picks the caption of the matching menu entry: B
            // for the first, A for the second, and the remaining one, INFO, for the third. The
            // button and the menu must say the same.
            EXPECT_EQ(button(key)->toolTip(), captions.at(key[0] == 'B' ? 0 : key[0] == 'A' ? 1 : 2)) << key;
        }
        EXPECT_EQ(button("ANULAR")->isChecked(), s.pressed);
    }
    // The empty list got no QSO from the switch alone.
    EXPECT_EQ(contest.db().scalar(QStringLiteral("SELECT COUNT(*) FROM [QSO] WHERE [ID LLISTA] = ?"), {empty}).toInt(), 0);
}

// "Historial ON-LINE" follows the list shown: after Alt and a digit it tells
// of the chosen list's last QSO, and nothing on a list with none.
TEST_F(QsoEntryWindowTest, TheHistoryFollowsTheListChosenByAltDigit)
{
    contest.exchange(1).method(2).pointsPerQso(1);
    contest.mode("SSB", "S", 1.0);
    list = contest.list(List().title("EA3TST 144"));
    const int empty = contest.list(List().band(432).title("EA3TST 432"));
    const int other = contest.list(List().band(1296).title("EA3TST 1296"));
    // EA3CCC is logged in two lists, on 144 with JN01AB and on 1296 with JN11CD, so the history of
    // the second QSO has something to find in another list.
    contest.qso(list, Qso().call("EA3CCC").at("2026-07-04", "14:00:00").locator("JN01AB"));
    contest.qso(other, Qso().call("EA3CCC").at("2026-07-04", "16:00:00").locator("JN11CD"));
    for (int id : {list, empty, other})
        main.logChooser()->addItem(QString::number(id), id);
    open();
    state().ModeTACLog = true;
    w->findChild<QCheckBox*>("Check4")->setChecked(true);
    w->grid()->setCurrentIndex(m()->index(0, 0));
    press(w->findChild<QLineEdit*>("Text3"), Qt::Key_Down);
    // This makes DL1AAA the last QSO of the first list, a station that appears in no other. Coming
    // back to that list must show the callsign with no bands and no locators.
    quickLine("dl1aaa 59002 jn58aa");
    ASSERT_EQ(label(32), "DL1AAA");

    struct Step {
        const char* name;
        int key;
        int list;
        const char *call, *bands, *locators;
    };
    // The panel shows the chosen list's last callsign and where else the station was worked. For
    // the third list that is the QSO on 144 with JN01AB, not the list's own JN11CD.
    const std::vector<Step> steps = {
        {"Alt+3 to a list with a QSO", Qt::Key_3, other, "EA3CCC", "144", "JN01AB"},
        {"Alt+2 to the empty list", Qt::Key_2, empty, "", "", ""},
        {"Alt+1 back", Qt::Key_1, list, "DL1AAA", "", ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        press(QApplication::focusWidget() ? QApplication::focusWidget() : w->grid(), s.key, Qt::AltModifier,
              QString(QChar(u'0' + (s.key - Qt::Key_0))));
        QCoreApplication::processEvents();
        ASSERT_EQ(w->session()->idLlista(), s.list);
        EXPECT_EQ(label(32), s.call);
        EXPECT_EQ(label(30), s.bands);
        EXPECT_EQ(label(31).left(6), s.locators) << label(31).toStdString();  // a bearing follows the locator
        EXPECT_EQ(label(65), "");
    }
}

// The map tab shows as much map as it has room for, pixel for pixel, at
// every pan of its scroll bars and whatever the window's width.
TEST_F(QsoEntryWindowTest, TheMapFillsItsTabAtEveryPan)
{
    list = contest.list();
    open(true);
    auto* tabs = w->findChild<QTabWidget*>("SSTab1");
    QWidget* page = tabs->widget(0);
    auto* h = w->findChild<QScrollBar*>("HScroll1");
    auto* v = w->findChild<QScrollBar*>("VScroll1");
    struct Case {
        int wider;  // px added to the window's width
        int h, v;
    };
    // The same pans are tried at the normal width and 300 pixels wider, because the visible piece
    // of the map depends on both the pan and the room in the tab.
    for (const Case& c : std::vector<Case>{{0, 13, 15}, {0, 0, 0}, {0, 34, 23}, {300, 13, 15}, {300, 34, 23}}) {
        SCOPED_TRACE(testing::Message() << "wider by " << c.wider << ", pan " << c.h << "/" << c.v);
        w->resize(w->width() + c.wider, w->height());
        h->setValue(c.h);
        v->setValue(c.v);
        QApplication::processEvents();
        // The map (white) covers all the page but its scroll bars and margins.
        const QImage shown = page->grab().toImage();
        int white = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                white += shown.pixel(x, y) == qRgb(255, 255, 255);
        // The room left for the map is the page without its scroll bar and 12 pixels of margin in
        // each direction, limited to 774 by 508 pixels. Beyond that size a larger page shows no
        // more map.
        const int room = qMin(page->width() - v->width() - 12, 774) * qMin(page->height() - h->height() - 12, 508);
        // Two pixels in a hundred may be of another colour. With the full 774 by 508, which is
        // 393,192 pixels, at least 385,328 must be white.
        EXPECT_GE(white, room * 98 / 100) << white << " map pixels on a page of " << page->width() << "x"
                                          << page->height();
        // Goes back to the width from before, since the next case adds its pixels to whatever the
        // width is then.
        w->resize(w->width() - c.wider, w->height());
        QApplication::processEvents();
    }
}

TEST_F(QsoEntryWindowTest, TheRowChangeKeepsTheMarkerTheLocksAndTheNextSerial)
{
    contest.exchange(1);
    list = contest.list();
    // Compared as text "999" sorts after "1000", and the next serial would come out as 1000 again.
    // Compared as numbers the highest is 1000 and the next is 1001, which label 20 must show on
    // the new-row line.
    contest.qso(list, Qso().call("EA3AAA").at("2026-07-04", "15:00:00").sent("999").serial(999));
    contest.qso(list, Qso().call("EA3BBB").at("2026-07-04", "16:00:00").sent("1000").serial(1000));
    open();
    QTableView* grid = w->grid();
    auto cell = [&](int row, const char* field) { return m()->index(row, m()->columnOf(field)); };

    for (const char* field : {"QRB", "CONTROL ENVIAT", "STATUS"})
        EXPECT_TRUE(m()->column(m()->columnOf(field)).locked) << field;

    // Every move rewrites the marker.
    ASSERT_TRUE(CrashMarker::remove());
    grid->setCurrentIndex(cell(0, "QTH LOCATOR"));
    EXPECT_EQ(CrashMarker::read(), list);
    ASSERT_TRUE(CrashMarker::remove());
    grid->setCurrentIndex(cell(1, "QTH LOCATOR"));
    EXPECT_EQ(CrashMarker::read(), list);

    // On the new-row line: the serials compared as numbers, no command.
    EXPECT_TRUE(button("BORRAR")->isEnabled());
    grid->setCurrentIndex(cell(2, "INDICATIU"));
    EXPECT_EQ(label(20), "1001");
    for (const char* key : {"BORRAR", "ANULAR", "INFO"}) {
        EXPECT_FALSE(button(key)->isEnabled()) << key;
        // The buttons must be released as well as disabled, so that a pressed state doesn't stay
        // behind on a line that has no QSO.
        EXPECT_FALSE(button(key)->isChecked()) << key;
    }
    EXPECT_FALSE(main.menuItem("M_BorrarQSO")->isEnabled());
    grid->setCurrentIndex(cell(0, "INDICATIU"));
    EXPECT_TRUE(main.menuItem("M_BorrarQSO")->isEnabled());
    EXPECT_EQ(main.menuItem("M_AnularQSO")->text(), "Anular QSO con EA3AAA");

    // The search view leaves no marker.
    w->close();
    w.reset();
    ASSERT_FALSE(CrashMarker::exists());
    state().ModeVista = QStringLiteral("Consulta");
    open();
    // The move below goes to row 1, so that row has to exist. Otherwise there would be no change
    // of row, and the missing marker would prove nothing.
    ASSERT_GT(m()->count(), 1);
    w->grid()->setCurrentIndex(m()->index(1, 1));
    EXPECT_FALSE(CrashMarker::exists());
}

// With real time on, the QSO being made takes its date and time from the clock instead of from the
// cells. The test controls that clock, and the stamp decides the part, and with it the locator
// from which the distance is measured.
TEST_F(QsoEntryWindowTest, RealTimeStampsTheLatestQsoWithTheProgramClock)
{
    contest.part(Part(1).from("2026-07-04", "14:00:00").to("2026-07-04", "22:00:00"))
        .part(Part(2).from("2026-07-05", "06:00:00").to("2026-07-05", "14:00:00").locator("JN01AA"));
    list = contest.list();
    contest.qso(list, Qso().call("EA3AAA").at("2026-07-04", "15:00:00").received("001"));
    open();
    QDateTime now(QDate(2026, 7, 5), QTime(8, 30, 20), Qt::UTC);
    // The lambda holds `now` by reference, so changing the variable moves the program's clock.
    // `now` has to live as long as the window may ask for the time.
    entry()->setClock([&now] { return now; });
    w->findChild<QCheckBox*>("Check1")->setChecked(true);

    type(1, "INDICATIU", "ea3bbb");
    // Reads the text as displayed, with the date as day/month/year and the time without seconds.
    // The file holds "2026-07-05" and "08:31:00" for the same kind of values.
    auto shownAt = [&](int row, const char* field) {
        return m()->data(m()->index(row, m()->columnOf(field))).toString();
    };
    EXPECT_EQ(shownAt(1, "DATA"), "05/07/26");
    EXPECT_EQ(shownAt(1, "HORA"), "08:30");
    EXPECT_EQ(m()->value(1, "PERIODE").toInt(), 2);
    EXPECT_TRUE(label(1).endsWith("JN01AA"));  // the title follows the part
    type(1, "CONTROL REBUT", "7");
    now = now.addSecs(60);
    // The locator stamps the QSO again. The clock is at 08:31:20 by now and the file gets
    // 08:31:00, so the time kept is that of the last stamp, with its seconds dropped.
    type(1, "QTH LOCATOR", "JN11DL");
    const QSqlRecord stored = contest.db()
                                  .select(QStringLiteral("SELECT * FROM [QSO] WHERE [INDICATIU] = 'EA3BBB'"))
                                  .first();
    EXPECT_EQ(stored.value("HORA").toString(), "08:31:00");
    // Measured from JN01AA, the locator of part 2. In the short contest above the same JN11DL is 8
    // km away, which shows how much depends on the right part.
    EXPECT_EQ(stored.value("QRB").toInt(), 195);
    EXPECT_EQ(stored.value("CONTROL REBUT").toString(), "007");

    // An older QSO keeps its moment.
    type(0, "INDICATIU", "EA3AAB");
    // Changing a callsign in an earlier row leaves its time alone, although real time is still on
    // and the clock says 08:31.
    EXPECT_EQ(shownAt(0, "HORA"), "15:00");
}

// Covers moving with Up and Down, changing the mode with F7, and the rule that decides between a
// new QSO and a correction: a line makes a new QSO only on the new-row line, and otherwise changes
// the one under the cursor.
TEST_F(QsoEntryWindowTest, TheQuickEntryLineBrowsesAndCorrects)
{
    contest.exchange(1).method(2).pointsPerQso(1);
    contest.mode("CW", "C", 1.0).mode("FM", "F", 1.0).mode("SSB", "S", 1.0);
    list = contest.list();
    contest.qso(list, Qso().call("EA3AAA").at("2026-07-04", "15:00:00").mode("CW"));
    open();
    state().ModeTACLog = true;
    auto* text3 = w->findChild<QLineEdit*>("Text3");
    QLabel* fresh = w->label(25);

    w->grid()->setCurrentIndex(m()->index(0, 0));
    press(text3, Qt::Key_Down);
    EXPECT_FALSE(fresh->isHidden());
    press(text3, Qt::Key_Down);  // already on the new QSO
    EXPECT_TRUE(m()->isNewRowLine(w->currentRow()));
    press(text3, Qt::Key_Up);
    EXPECT_TRUE(fresh->isHidden());
    EXPECT_EQ(w->currentRow(), 0);

    // F7 steps the mode of the QSO under the cursor.
    QStringList modes;
    for (int i = 0; i < 3; ++i) {
        press(text3, Qt::Key_F7);
        modes << m()->text(0, "MODE");
    }
    // Three presses go through the contest's three modes and wrap round from the last to the
    // first, so the QSO ends in CW, where it began.
    EXPECT_EQ(modes, QStringList({"FM", "SSB", "CW"}));

    press(text3, Qt::Key_Down);
    quickLine("ea3bbb 59002 jn01ab");
    EXPECT_EQ(m()->count(), 2);
    EXPECT_EQ(w->currentRow(), 1);
    EXPECT_TRUE(fresh->isHidden());
    // A second line without Down corrects the QSO just made.
    quickLine("ea3bbc 57");
    EXPECT_EQ(m()->count(), 2);
    EXPECT_EQ(m()->text(1, "INDICATIU"), "EA3BBC");
    EXPECT_EQ(m()->text(1, "RST REBUT"), "57");
    // The correcting line named just a callsign and a report. The received serial 002 of the first
    // line and the serial sent stay as they were.
    EXPECT_EQ(m()->text(1, "CONTROL REBUT"), "002");
    EXPECT_EQ(m()->text(1, "CONTROL ENVIAT"), "002");
    // Also counted in the file, so that a QSO inserted there without appearing in the grid would
    // be noticed.
    EXPECT_EQ(contest.db().scalar(QStringLiteral("SELECT count(*) FROM [QSO]")).toInt(), 2);

    // A line that starts with a report still makes a QSO of its own.
    press(text3, Qt::Key_Down);
    quickLine("55 ea3ccc");
    EXPECT_EQ(m()->count(), 3);
    EXPECT_EQ(m()->text(2, "INDICATIU"), "EA3CCC");
    EXPECT_EQ(m()->text(2, "RST REBUT"), "55");
    // The report was read before the callsign, at a moment when the new QSO had nothing else in
    // it. The previous QSO must not have received either of them.
    EXPECT_EQ(m()->text(1, "INDICATIU"), "EA3BBC");
}

// A list whose figures the file does not keep (filled by plain SQL, or last
// written by a build that keeps none) is counted behind the open window:
// the opening reads none of its QSOs for the totals, the panels say they
// are being counted, and then show the whole count, kept so. QSOs typed
// meanwhile are stored with their serials and points and counted in.
TEST_F(QsoEntryWindowTest, FiguresNotKeptAreCountedBehindTheOpenWindowWithTheQsosTypedMeanwhile)
{
    contest.exchange(1).method(2).pointsPerQso(2);
    struct Case {
        const char* what;
        int band;
        QStringList calls;
    };
    const std::vector<Case> cases = {
        {"nothing typed", 144, {}},
        {"QSOs typed at once", 432, {"EA3ZZA", "EA3ZZB", "EA3ZZC"}},
    };
    // The count's own statement: every QSO of the list, in no order.
    const QRegularExpression wholeCount(
        QStringLiteral(R"(^SELECT \[ID LLISTA\],.* FROM \[QSO\] WHERE \[ID LLISTA\] = \?\s*$)"));
    constexpr int kFilled = 4500;  // more than one turn of the count
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (w) {
            w->close();
            w.reset();
        }
        list = contest.list(List().band(k.band));
        // One statement makes the rows, with callsigns EA31 to EA34500 and 2 points each. Written
        // straight into the table, they bypass the code that keeps a list's figures. The serials
        // are padded to at least three digits, so they run from "001" to "4500".
        contest.db().exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                           "INSERT INTO [QSO] ([ID LLISTA], [NUM QSO], [INDICATIU], [INDICATIU NET], [DATA], [HORA], "
                           "[CONTROL ENVIAT], [PUNTS], [NUL], [REPETIT]) "
                           "SELECT ?, i, 'EA3' || i, 'EA3' || i, '2026-07-04', '14:00:00', printf('%03d', i), 2, 0, 0 "
                           "FROM n"),
            {kFilled, list});
        // Without this the test would prove nothing: if the file already had figures for the list,
        // the opening would have no count to make.
        ASSERT_TRUE(contest.db().figuresToCount(list));
        {
            // Records the statements of the window's connection from before the opening until the
            // end of the block. The count may run, but not here, where it would hold the window
            // up.
            const test::StatementLog window(contest.db());
            open();
            for (const QString& sql : window.started())
                EXPECT_FALSE(wholeCount.match(sql).hasMatch()) << "counted on the window's connection: "
                                                               << sql.toStdString();
        }
        EXPECT_EQ(label(2), QStringLiteral("contando…"));
        EXPECT_EQ(label(4), QStringLiteral("contando…"));

        // Typed into the new QSO's cells at once, each written as typed:
        // the writes leave the list to the count, never counting it whole
        // under their own lock.
        // (A value written after the count ended, or gave up and was
        // counted on the window, is not looked at.)
        const auto typeDuringCount = [&](int row, const char* field, const QString& value) {
            const test::StatementLog typing(contest.db());
            type(row, field, value);
            if (w->countingFigures()) {
                for (const QString& sql : typing.started())
                    EXPECT_FALSE(wholeCount.match(sql).hasMatch()) << "counted by a write: " << sql.toStdString();
            }
        };
        for (const QString& call : k.calls) {
            // Read once per QSO: the first value typed creates the row and raises m()->count(),
            // while the two after it must go to the same row.
            const int row = m()->count();
            typeDuringCount(row, "INDICATIU", call);
            typeDuringCount(row, "CONTROL REBUT", "1");
            typeDuringCount(row, "QTH LOCATOR", "JN11AB");
        }
        ASSERT_TRUE(test::waitFor([&] { return !w->countingFigures(); }));
        const int qsos = kFilled + int(k.calls.size());
        // The points as the QSOs hold them, the typed ones as the rules scored them.
        const qint64 points =
            contest.db().scalar("SELECT sum([PUNTS]) FROM [QSO] WHERE [ID LLISTA] = ?", {list}).toLongLong();
        // The filled rows alone make 4500 times 2, or 9000 points. The comparison is not an
        // equality because the typed QSOs may add theirs.
        EXPECT_GE(points, 2 * kFilled);
        EXPECT_EQ(label(2), QLocale(QLocale::English).toString(points));
        EXPECT_EQ(m()->count(), qsos);
        for (int i = 0; i < k.calls.size(); ++i) {
            // The typed QSOs follow the filled ones, so the first is in row 4500 and has the
            // serial "4501". It was given while the count was still open, so it can't come from
            // the totals.
            const int row = kFilled + i;
            EXPECT_EQ(m()->text(row, "INDICATIU"), k.calls[i]);
            EXPECT_EQ(m()->text(row, "CONTROL ENVIAT"), QString::number(row + 1));
        }
        const std::optional<Database::ListFigureSet> kept = contest.db().keptListFigures(list, {QString()});
        ASSERT_TRUE(kept) << "the count's figures are kept";
        // The kept figures, which combine the count with the QSOs typed meanwhile, must equal a
        // count made afresh now. A QSO missed or counted twice would show here.
        EXPECT_TRUE(*kept == contest.db().countListFigures(list));
        EXPECT_EQ(kept->amount(figure::kQsos), qsos);
        // The list's record holds the totals shown.
        EXPECT_EQ(contest.listField(list, "QSOS").toLongLong(), qsos);
        EXPECT_EQ(contest.listField(list, "SUMAPUNTS").toLongLong(), points);
    }
}

// The log commands name the QSO as a quick-entry line leaves it, the
// callsign typed last included, whether the line made the QSO or corrected it.
TEST_F(QsoEntryWindowTest, TheLogCommandsNameTheQsoAsTheQuickEntryLineLeavesIt)
{
    contest.exchange(1).method(2).pointsPerQso(1);
    contest.mode("SSB", "S", 1.0);
    list = contest.list();
    contest.qso(list, Qso().call("EA3AAA").at("2026-07-04", "15:00:00"));
    open();
    quickEntryOn();
    // The loop presses Down once more for its first line. On the new-row line a further Down stays
    // where it is, so this does no harm.
    press(text3(), Qt::Key_Down);
    // The callsign is last in both lines. The QSO already exists by then, made by the report or by
    // the line before, so captions renewed only when the row is created would still lack the new
    // callsign.
    const struct {
        const char* name;
        const char* line;
        bool down;  // Down first: the line makes a new QSO
        const char* call;
    } lines[] = {
        {"a new QSO, its callsign last", "59 002 jn01ab ea3bbb", true, "EA3BBB"},
        {"the same QSO corrected, its callsign last", "57 ea3bbc", false, "EA3BBC"},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.name);
        if (l.down)
            press(text3(), Qt::Key_Down);
        quickLine(QString::fromLatin1(l.line));
        const QString call = QString::fromLatin1(l.call);
        ASSERT_EQ(m()->text(w->currentRow(), "INDICATIU"), call);
        // The four texts are joined into one string, so a failure prints them together. The menu
        // and the toolbar button must name the same QSO.
        EXPECT_EQ(QStringList({main.menuItem("M_BorrarQSO")->text(), main.menuItem("M_AnularQSO")->text(),
                               main.menuItem("M_Info")->text(), button("BORRAR")->toolTip()})
                      .join(u'|'),
                  QStringList({"Borrar QSO con " + call, "Anular QSO con " + call, "Info. sobre " + call,
                               "Borrar QSO con " + call})
                      .join(u'|'));
        EXPECT_TRUE(main.menuItem("M_BorrarQSO")->isEnabled());
        EXPECT_TRUE(w->label(25)->isHidden());
    }
}

// Each key of a quick-entry line costs the line edit's work alone: no
// statement runs on the log's file until Enter stores the line.
TEST_F(QsoEntryWindowTest, TheKeysOfAQuickEntryLineReadNothingUntilItsEnter)
{
    contest.exchange(1).method(2).pointsPerQso(1);
    contest.mode("SSB", "S", 1.0);
    list = contest.list();
    contest.qso(list, Qso().call("EA3AAA").at("2026-07-04", "15:00:00"));
    open();
    quickEntryOn();
    QLineEdit* line = text3();
    press(line, Qt::Key_Down);
    ASSERT_TRUE(m()->isNewRowLine(w->currentRow()));
    // Lets the work left over from the Down key finish before the recording starts, so its
    // statements aren't blamed on the typing.
    QApplication::processEvents();
    {
        const test::StatementLog log(contest.db());
        // Builds the key events from the characters. Qt's codes for letters and digits equal those
        // of the capitals and digits themselves, so 'e' is sent as Qt::Key_E with the text "e".
        for (const QChar c : QStringLiteral("ea3bbb 59002 jn01ab"))
            press(line, c == u' ' ? int(Qt::Key_Space) : int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
        QApplication::processEvents();
        EXPECT_EQ(line->text(), "ea3bbb 59002 jn01ab");
        // Checked before Enter is pressed, inside the block where the recording lives. Any
        // statement found is printed, which names the culprit.
        EXPECT_TRUE(log.started().isEmpty()) << log.started().join(u'\n').toStdString();
    }
    press(line, Qt::Key_Return);
    ASSERT_TRUE(test::waitFor([&] { return m()->count() == 2; }));
    EXPECT_EQ(m()->text(1, "INDICATIU"), "EA3BBB");
    EXPECT_EQ(m()->text(1, "QTH LOCATOR"), "JN01AB");
}

// A key of a quick-entry line changes the line and nothing whose size could
// move the window's widgets: no widget is laid out again until its Enter,
// on the line after a QSO stored too, when what that Enter changed is shown.
TEST_F(QsoEntryWindowTest, TheKeysOfAQuickEntryLineLayNothingOutAgain)
{
    // Collects the class and object name of each receiver of a LayoutRequest while it is installed
    // on the application. An application-wide filter sees events for objects anywhere in the
    // window, so it needn't know which widget might move.
    struct LayoutRequests : QObject {
        QStringList to;
        bool eventFilter(QObject* receiver, QEvent* event) override
        {
            if (event->type() == QEvent::LayoutRequest)
                to << QString::fromLatin1(receiver->metaObject()->className()) + u' ' + receiver->objectName();
            // False lets the event go on to its receiver. The filter watches and must not alter
            // what the window does.
            return false;
        }
    };
    contest.exchange(1).method(2).pointsPerQso(1);
    contest.mode("SSB", "S", 1.0);
    list = contest.list();
    contest.qso(list, Qso().call("EA3AAA").at("2026-07-04", "15:00:00"));
    open(true);
    quickEntryOn();
    QLineEdit* line = text3();
    // The second line is typed after a stored QSO, when totals, captions and rows have just
    // changed. Layout work put off by that Enter would surface at the first key.
    for (const QString& typed : {QStringLiteral("ea3bbb 59002 jn01ab"), QStringLiteral("ea3ccc 59003 jn02ab")}) {
        SCOPED_TRACE(typed.toStdString());
        const int before = m()->count();
        press(line, Qt::Key_Down);
        // Finishes the layout caused by Down, or by the Enter before it, while the filter is not
        // yet installed.
        test::settle();
        LayoutRequests requests;
        qApp->installEventFilter(&requests);
        for (const QChar c : typed) {
            press(line, c == u' ' ? int(Qt::Key_Space) : int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
            // A LayoutRequest is posted, not delivered at once, so the events are run after each
            // key for the filter to see it.
            QApplication::processEvents();
        }
        // Removed before Enter, which may lay widgets out again.
        qApp->removeEventFilter(&requests);
        EXPECT_EQ(line->text(), typed);
        EXPECT_TRUE(requests.to.isEmpty()) << requests.to.join(u'\n').toStdString();
        press(line, Qt::Key_Return);
        ASSERT_TRUE(test::waitFor([&] { return m()->count() == before + 1; }));
        test::settle();
    }
}

TEST_F(QsoEntryWindowTest, AMovedLocatorMovesItsMark)
{
    contest.method(2).pointsPerQso(1);
    list = contest.list();
    contest.qso(list, Qso().call("EA3AAA").at("2026-07-04", "15:00:00").locator("JN01AB"));
    contest.qso(list, Qso().call("EA3BBB").at("2026-07-04", "16:00:00").locator("JN12AB"));
    // A second QSO in JN12, so that moving the other one away must leave the mark in place.
    contest.qso(list, Qso().call("EA3CCC").at("2026-07-04", "17:00:00").locator("JN12CD"));
    open();
    EXPECT_TRUE(marked("JN01"));
    EXPECT_TRUE(marked("JN12"));
    type(0, "QTH LOCATOR", "jo50aa");  // JN01 is left without a QSO
    EXPECT_FALSE(marked("JN01"));
    EXPECT_TRUE(marked("JO50"));
    type(1, "QTH LOCATOR", "IN80AA");  // another QSO keeps JN12
    EXPECT_TRUE(marked("JN12"));
    EXPECT_TRUE(marked("IN80"));
}

TEST_F(QsoEntryWindowTest, ACellTypedInItsEditorIsValidatedBeforeTheCursorMovesOn)
{
    list = contest.list();
    contest.qso(list, Qso().call("EA3AAA").at("2026-07-04", "15:00:00").locator("JN01AB"));
    open();
    QTableView* grid = w->grid();
    const QModelIndex locator = m()->index(0, m()->columnOf("QTH LOCATOR"));
    // Goes through the real editor of the cell instead of calling setData() as type() does,
    // because the question here is where the cursor ends up after Enter.
    auto typeInEditor = [&](const QString& text) {
        grid->setCurrentIndex(locator);
        grid->edit(locator);
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
            if (!e->isHidden())
                editor = e;  // an editor closed before may wait to be deleted
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        press(editor, Qt::Key_Return);
        // The editor hands its text over once events run; the cursor moves after that.
        QApplication::processEvents();
        QApplication::processEvents();
    };
    // The last two letters of a locator run from A to X, so "ay" is not possible. The text is
    // refused, the cell keeps JN01AB and the cursor doesn't leave it.
    typeInEditor(QStringLiteral("jn01ay"));
    EXPECT_EQ(shown(), QStringList({"QTH Locator erróneo"}));
    EXPECT_EQ(grid->currentIndex(), locator);
    EXPECT_EQ(m()->text(0, "QTH LOCATOR"), "JN01AB");
    typeInEditor(QStringLiteral("jn11dl"));
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(contest.db().scalar(QStringLiteral("SELECT [QTH LOCATOR] FROM [QSO]")).toString(), "JN11DL");
    EXPECT_EQ(grid->currentIndex().row(), 0);
    // After an accepted value the cursor goes on to a later column of the same QSO. The test
    // leaves open which one.
    EXPECT_GT(grid->currentIndex().column(), locator.column());
}

// What quick-entry lines leave on the file, column by column: the QSOs, the
// list's kept figures and its record. Each value of a line is checked in
// turn against what the values before it left; how the line's writes are
// made must change nothing of it, duplicates, parts, the six-hour rule, the
// real-time stamp and the boxes' messages included.
TEST_F(QsoEntryWindowTest, QuickEntryLinesLeaveTheFileAsTheirValuesCheckedInTurnDo)
{
    struct Line {
        const char* text;
        bool down;  // Down first: the line makes a new QSO
    };
    // A contest with its rules, the lines typed into it and what must come of them. `messages`
    // holds one entry per line, the line followed by the boxes it raised, and `file` the stored
    // rows written out as text in the order in which the test reads them.
    struct Case {
        const char* what;
        std::function<void(ContestBuilder&)> rules;
        bool realTime;
        std::vector<Line> lines;
        QStringList messages;
        QStringList file;
    };
    // The two parts have different locators, so the part decides the distance too: JN01AB is 186
    // km away in part 1 and 5 km in part 2.
    const auto twoParts = [](ContestBuilder& c) {
        c.part(Part(1).from("2026-07-04", "14:00:00").to("2026-07-04", "22:00:00").locator("JN11CK"))
            .part(Part(2).from("2026-07-05", "06:00:00").to("2026-07-05", "14:00:00").locator("JN01AA"));
    };
    const std::vector<Case> cases = {
        {"serials, squares and duplicates, by part",
         [&](ContestBuilder& c) {
             // The expected points are 44 + 186 in part 1 and 228 + 1265 + 5 + 111 in part 2,
             // together 1839, and five squares make 9195. When the QSO at 13:00 becomes EA3AAA it
             // is the station's earliest, so the one at 15:10 turns into the duplicate and loses
             // its 186 points.
             c.exchange(1).method(1).pointsPerKm(1.0).multipliers(1).repeatMultipliers(2).repeatQsos(false);
             c.mode("SSB", "S", 1.0).mode("CW", "C", 2.0);
             twoParts(c);
         },
         false,
         {{"ea3aaa 59 001 jn01ab 15.10", true},
          {"ea3bbb 59002 jn11ab 15.30", true},
          {"EA3AAA 57 003 JN01AB", true},      // a duplicate
          {"ea3aab 004", false},               // corrected out of its group
          {"20260705 8.15 f6abc 59 005 jn12de", true},  // into part 2
          {"dl1xyz 23.30 jo50aa 59 006", true},         // out of hours
          {"ea5xyz ea5xyy 59 007 in80aa", true},        // two callsigns, the last stays
          {"jn01ab 599R 13.00 20260704", false},        // moved back before all
          {"ea3aaa", false},                            // now the group's first
          {"ea3ccc 5999 jn02aa", true}},
         {"ea3aaa 59 001 jn01ab 15.10 => ",
          "ea3bbb 59002 jn11ab 15.30 => ",
          "EA3AAA 57 003 JN01AB => QSO REPETIDO!! Se contactó con EA3AAA el 04/07/26 a las 15:10\r\rControl enviado : 002 - Control recibido : 001",
          "ea3aab 004 => ",
          "20260705 8.15 f6abc 59 005 jn12de => QSO fuera de horario",
          "dl1xyz 23.30 jo50aa 59 006 => QSO fuera de horario",
          "ea5xyz ea5xyy 59 007 in80aa => ",
          "jn01ab 599R 13.00 20260704 => QSO fuera de horario",
          "ea3aaa => Hay otro QSO con EA3AAA más adelante (04/07/26 15:10)\rEse contacto posterior se da como repetido.",
          "ea3ccc 5999 jn02aa => "},
         {"ID=1 NUM QSO=1 DATA=2026-07-04 HORA=14:05:00 PERIODE=1 INDICATIU=EA1FIR INDICATIU NET=EA1FIR RST ENVIAT=59 RST REBUT=59 CONTROL REBUT=001 QTH LOCATOR=IN52AA GRID=IN52 MODE=SSB BANDA=144 NUL=0 REPETIT=0 ID REPETICIO=EA1FIR Multiplicadors=0 Marca=0",
          "ID=2 NUM QSO=2 DATA=2026-07-04 HORA=15:10:00 PERIODE=1 INDICATIU=EA3AAA INDICATIU NET=EA3AAA RST ENVIAT=59 CONTROL ENVIAT=002 RST REBUT=59 CONTROL REBUT=001 QTH LOCATOR=JN01AB GRID=JN01 MODE=SSB BANDA=144 QRB=186 PUNTS=0 NUL=0 REPETIT=1 ID REPETICIO=EA3AAA ID MULTIPLICADOR=JN01 DXCC=EA Marca=0",
          "ID=3 NUM QSO=3 DATA=2026-07-04 HORA=15:30:00 PERIODE=1 INDICATIU=EA3BBB INDICATIU NET=EA3BBB RST ENVIAT=59 CONTROL ENVIAT=003 RST REBUT=59 CONTROL REBUT=002 QTH LOCATOR=JN11AB GRID=JN11 MODE=SSB BANDA=144 QRB=44 PUNTS=44 NUL=0 REPETIT=0 ID REPETICIO=EA3BBB ID MULTIPLICADOR=JN11 DXCC=EA Marca=0",
          "ID=4 NUM QSO=4 DATA=2026-07-04 HORA=15:30:00 PERIODE=1 INDICATIU=EA3AAB INDICATIU NET=EA3AAB RST ENVIAT=59 CONTROL ENVIAT=004 RST REBUT=57 CONTROL REBUT=004 QTH LOCATOR=JN01AB GRID=JN01 MODE=SSB BANDA=144 QRB=186 PUNTS=186 NUL=0 REPETIT=0 ID REPETICIO=EA3AAB ID MULTIPLICADOR=JN01 DXCC=EA Marca=0",
          "ID=5 NUM QSO=5 DATA=2026-07-05 HORA=08:15:00 PERIODE=2 INDICATIU=F6ABC INDICATIU NET=F6ABC RST ENVIAT=59 CONTROL ENVIAT=005 RST REBUT=59 CONTROL REBUT=005 QTH LOCATOR=JN12DE GRID=JN12 MODE=SSB BANDA=144 QRB=228 PUNTS=228 NUL=0 REPETIT=0 ID REPETICIO=F6ABC ID MULTIPLICADOR=JN12 DXCC=F Marca=0",
          "ID=6 NUM QSO=6 DATA=2026-07-05 HORA=23:30:00 PERIODE=2 INDICATIU=DL1XYZ INDICATIU NET=DL1XYZ RST ENVIAT=59 CONTROL ENVIAT=006 RST REBUT=59 CONTROL REBUT=006 QTH LOCATOR=JO50AA GRID=JO50 MODE=SSB BANDA=144 QRB=1265 PUNTS=1265 NUL=0 REPETIT=0 ID REPETICIO=DL1XYZ ID MULTIPLICADOR=JO50 DXCC=DL Marca=0",
          "ID=7 NUM QSO=7 DATA=2026-07-04 HORA=13:00:00 PERIODE=2 INDICATIU=EA3AAA INDICATIU NET=EA3AAA RST ENVIAT=59 CONTROL ENVIAT=007 RST REBUT=599 CONTROL REBUT=007 QTH LOCATOR=JN01AB GRID=JN01 MODE=SSB BANDA=144 QRB=5 PUNTS=5 NUL=0 REPETIT=0 ID REPETICIO=EA3AAA ID MULTIPLICADOR=JN01 DXCC=EA Marca=0",
          "ID=8 NUM QSO=8 DATA=2026-07-05 HORA=23:30:00 PERIODE=2 INDICATIU=EA3CCC INDICATIU NET=EA3CCC RST ENVIAT=59 CONTROL ENVIAT=008 RST REBUT=59 CONTROL REBUT=5999 QTH LOCATOR=JN02AA GRID=JN02 MODE=SSB BANDA=144 QRB=111 PUNTS=111 NUL=0 REPETIT=0 ID REPETICIO=EA3CCC ID MULTIPLICADOR=JN02 DXCC=EA Marca=0",
          "figure =1",
          "figure dxcc=3",
          "figure exchange=7",
          "figure grid=6",
          "figure mode=1",
          "figure mode@1=1",
          "figure mode@2=1",
          "figure mult1=5",
          "figure mult1@1=2",
          "figure mult1@2=4",
          "figure punts=1839",
          "figure punts@1=230",
          "figure punts@2=1609",
          "figure qrb=1839",
          "figure qrbs=6",
          "figure qsos=8",
          "figure regional=7",
          "figure repetits=1",
          "value dxcc DL 1",
          "value dxcc EA 4",
          "value dxcc F 1",
          "value exchange 001 1",
          "value exchange 002 1",
          "value exchange 004 1",
          "value exchange 005 1",
          "value exchange 006 1",
          "value exchange 007 1",
          "value exchange 5999 1",
          "value grid IN52 1",
          "value grid JN01 2",
          "value grid JN02 1",
          "value grid JN11 1",
          "value grid JN12 1",
          "value grid JO50 1",
          "value mode SSB 6",
          "value mode@1 SSB 2",
          "value mode@2 SSB 4",
          "value mult1 JN01 2",
          "value mult1 JN02 1",
          "value mult1 JN11 1",
          "value mult1 JN12 1",
          "value mult1 JO50 1",
          "value mult1@1 JN01 2",
          "value mult1@1 JN11 1",
          "value mult1@2 JN01 1",
          "value mult1@2 JN02 1",
          "value mult1@2 JN12 1",
          "value mult1@2 JO50 1",
          "QSOS=8",
          "SUMAPUNTS=1839",
          "MULTIPLICADORS=5",
          "PUNTUACIO FINAL=9195",
          "NULS=",
          "REPETITS="}},
        {"six hours, in real time",
         [&](ContestBuilder& c) {
             // Four QSOs count with 2 points each and three squares, so the score is 8 times 3, or
             // 24. 13:30 on the 5th lies within the part but past the six hours, so that QSO is
             // annulled. Its locator, typed last, then stamps it 15:47 on the 4th, and NUL stays
             // 1. In the last line the time follows the locator, so the typed 15:00 remains.
             c.exchange(1).method(2).pointsPerQso(2).multipliers(1).category("6HORAS");
             c.mode("SSB", "S", 1.0);
             c.part(Part(1).from("2026-07-04", "14:00:00").to("2026-07-05", "14:00:00").locator("JN11CK"));
         },
         true,
         {{"ea3aaa 59 001 jn01ab", true},
          {"ea3bbb 59002 jn11ab", true},
          {"ea3ccc 59003", true},  // stamped only once its locator comes
          {"jn12ab", false},
          {"20260705 13.30 ea3ddd 59 004 jn21aa", true},  // past six hours
          {"ea3eee 005 jn01ab 20260704 15.00", true}},
         {"ea3aaa 59 001 jn01ab => ",
          "ea3bbb 59002 jn11ab => ",
          "ea3ccc 59003 => ",
          "jn12ab => ",
          "20260705 13.30 ea3ddd 59 004 jn21aa => QSO fuera de horario",
          "ea3eee 005 jn01ab 20260704 15.00 => "},
         {"ID=9 NUM QSO=1 DATA=2026-07-04 HORA=14:05:00 PERIODE=1 INDICATIU=EA1FIR INDICATIU NET=EA1FIR RST ENVIAT=59 RST REBUT=59 CONTROL REBUT=001 QTH LOCATOR=IN52AA GRID=IN52 MODE=SSB BANDA=144 NUL=0 REPETIT=0 ID REPETICIO=EA1FIR Multiplicadors=0 Marca=0",
          "ID=10 NUM QSO=2 DATA=2026-07-04 HORA=15:41:00 PERIODE=1 INDICATIU=EA3AAA INDICATIU NET=EA3AAA RST ENVIAT=59 CONTROL ENVIAT=002 RST REBUT=59 CONTROL REBUT=001 QTH LOCATOR=JN01AB GRID=JN01 MODE=SSB BANDA=144 QRB=186 PUNTS=2 NUL=0 REPETIT=0 ID REPETICIO=EA3AAA ID MULTIPLICADOR=JN01 DXCC=EA Marca=0",
          "ID=11 NUM QSO=3 DATA=2026-07-04 HORA=15:43:00 PERIODE=1 INDICATIU=EA3BBB INDICATIU NET=EA3BBB RST ENVIAT=59 CONTROL ENVIAT=003 RST REBUT=59 CONTROL REBUT=002 QTH LOCATOR=JN11AB GRID=JN11 MODE=SSB BANDA=144 QRB=44 PUNTS=2 NUL=0 REPETIT=0 ID REPETICIO=EA3BBB ID MULTIPLICADOR=JN11 DXCC=EA Marca=0",
          "ID=12 NUM QSO=4 DATA=2026-07-04 HORA=15:46:00 PERIODE=1 INDICATIU=EA3CCC INDICATIU NET=EA3CCC RST ENVIAT=59 CONTROL ENVIAT=004 RST REBUT=59 CONTROL REBUT=003 QTH LOCATOR=JN12AB GRID=JN12 MODE=SSB BANDA=144 QRB=71 PUNTS=2 NUL=0 REPETIT=0 ID REPETICIO=EA3CCC ID MULTIPLICADOR=JN12 DXCC=EA Marca=0",
          "ID=13 NUM QSO=5 DATA=2026-07-04 HORA=15:47:00 PERIODE=1 INDICATIU=EA3DDD INDICATIU NET=EA3DDD RST ENVIAT=59 CONTROL ENVIAT=005 RST REBUT=59 CONTROL REBUT=004 QTH LOCATOR=JN21AA GRID=JN21 MODE=SSB BANDA=144 QRB=160 PUNTS=0 NUL=1 REPETIT=0 ID REPETICIO=EA3DDD ID MULTIPLICADOR=JN21 DXCC=EA Marca=0",
          "ID=14 NUM QSO=6 DATA=2026-07-04 HORA=15:00:00 PERIODE=1 INDICATIU=EA3EEE INDICATIU NET=EA3EEE RST ENVIAT=59 CONTROL ENVIAT=006 RST REBUT=59 CONTROL REBUT=005 QTH LOCATOR=JN01AB GRID=JN01 MODE=SSB BANDA=144 QRB=186 PUNTS=2 NUL=0 REPETIT=0 ID REPETICIO=EA3EEE ID MULTIPLICADOR=JN01 DXCC=EA Marca=0",
          "figure =1",
          "figure dxcc=1",
          "figure exchange=4",
          "figure grid=4",
          "figure mode=1",
          "figure mode@1=1",
          "figure mult1=3",
          "figure mult1@1=4",
          "figure nuls=1",
          "figure punts=8",
          "figure punts@1=8",
          "figure qrb=487",
          "figure qrbs=4",
          "figure qsos=6",
          "figure regional=5",
          "value dxcc EA 4",
          "value exchange 001 2",
          "value exchange 002 1",
          "value exchange 003 1",
          "value exchange 005 1",
          "value grid IN52 1",
          "value grid JN01 2",
          "value grid JN11 1",
          "value grid JN12 1",
          "value mode SSB 4",
          "value mode@1 SSB 4",
          "value mult1 JN01 2",
          "value mult1 JN11 1",
          "value mult1 JN12 1",
          "value mult1@1 JN01 2",
          "value mult1@1 JN11 1",
          "value mult1@1 JN12 1",
          "value mult1@1 JN21 1",
          "QSOS=6",
          "SUMAPUNTS=8",
          "MULTIPLICADORS=3",
          "PUNTUACIO FINAL=24",
          "NULS=",
          "REPETITS="}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (w) {
            w->close();
            w.reset();
        }
        // Starts again with fresh rules after the old window is gone. The IDs run on, however: the
        // first case ends with 8 and the second begins with 9, so a QSO added to the first case
        // shifts the IDs expected in the second.
        contest = ContestBuilder();
        k.rules(contest);
        list = contest.list(List().mode("SSB"));
        // A QSO that was there before the typing. The builder gives it neither points nor a sent
        // serial, and it takes number 1, so the first line typed gets the serial 002.
        contest.qso(list, Qso().call("EA1FIR").at("2026-07-04", "14:05:00").locator("IN52AA").received("001"));
        open();
        QDateTime now(QDate(2026, 7, 4), QTime(15, 40, 0), Qt::UTC);
        entry()->setClock([&now] { return now; });
        w->findChild<QCheckBox*>("Check1")->setChecked(k.realTime);
        test::keepQuickEntryOn(main);
        // Boxes from the opening don't belong to the first line's messages.
        messages.shown.clear();
        QStringList said;
        for (const Line& l : k.lines) {
            // A minute and a half per line, so each one has a minute of its own: 15:41, 15:43,
            // 15:44 and so on. In the real-time case the stored time thus tells which line stamped
            // the QSO: EA3CCC has 15:46 from the fourth line, not 15:44 from the third.
            now = now.addSecs(90);
            if (l.down)
                press(text3(), Qt::Key_Down);
            quickLine(QString::fromLatin1(l.text));
            said << QString::fromLatin1(l.text) + " => " + shown().join(u'|');
        }
        QStringList file;
        for (const QSqlRecord& q :
             contest.db().select(QStringLiteral("SELECT * FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [ID]"), {list})) {
            QStringList cells;
            // Empty columns are left out, so a value that appears or goes missing changes the
            // text. The list's ID is the same in every row selected here and is left out as well.
            for (int i = 0; i < q.count(); ++i)
                if (!q.isNull(i) && q.fieldName(i) != QLatin1String("ID LLISTA"))
                    cells << q.fieldName(i) + '=' + q.value(i).toString();
            file << cells.join(u' ');
        }
        for (const QSqlRecord& f : contest.db().select(
                 QStringLiteral("SELECT [FIGURE], [AMOUNT] FROM [ListFigures] WHERE [ID LLISTA] = ? ORDER BY 1"), {list}))
            file << "figure " + f.value(0).toString() + '=' + f.value(1).toString();
        for (const QSqlRecord& f : contest.db().select(
                 QStringLiteral("SELECT * FROM [ListValues] WHERE [ID LLISTA] = ? ORDER BY 2, 3"), {list})) {
            QStringList cells;
            // Starts at 1 to skip the list's ID, leaving the kind, the value and how many QSOs
            // have it, as in "value dxcc EA 4".
            for (int i = 1; i < f.count(); ++i)
                cells << f.value(i).toString();
            file << "value " + cells.join(u' ');
        }
        // Read while the window is still open, when NULS and REPETITS are still empty. The short
        // contest above finds its one duplicate in REPETITS after the closing.
        for (const char* field : {"QSOS", "SUMAPUNTS", "MULTIPLICADORS", "PUNTUACIO FINAL", "NULS", "REPETITS"})
            file << QString::fromLatin1(field) + '=' + contest.listField(list, QString::fromLatin1(field)).toString();
        // Compared as one text with a line per entry, because GoogleTest then prints the lines
        // that differ instead of two long lists.
        EXPECT_EQ(said.join(u'\n').toStdString(), k.messages.join(u'\n').toStdString());
        EXPECT_EQ(file.join(u'\n').toStdString(), k.file.join(u'\n').toStdString());
    }
}

// The values of a quick-entry line wait in the grid between the reads of the
// file that hang on them: the line writes its QSO once there, not once per
// value and again per step of each.
TEST_F(QsoEntryWindowTest, AQuickEntryLineWritesItsQsoOnlyBeforeTheReadsThatHangOnIt)
{
    contest.exchange(1).method(1).pointsPerKm(1.0).multipliers(1);
    contest.mode("SSB", "S", 1.0);
    list = contest.list();
    contest.qso(list, Qso().call("EA3AAA").at("2026-07-04", "15:00:00").locator("JN11AB").received("001"));
    open();
    test::keepQuickEntryOn(main);
    // The lines build on each other: the first makes the QSO and the other two correct it, so
    // `stored` carries over the values that a line doesn't name.
    const struct {
        const char* line;
        bool down;  // Down first: the line makes a new QSO
        int writes;  // of the QSO, besides the insert of a new one
        const char* stored;
    } lines[] = {
        // A new QSO: its duplicates rule marks it, then its values and
        // points are written once.
        {"ea3bbb 59002 jn01ab", true, 2, "EA3BBB 59 002 JN01AB"},
        // Nothing read: one write.
        {"57 003", false, 1, "EA3BBB 57 003 JN01AB"},
        // A locator is scored as it will be stored, and written once with
        // its points before its square is looked up.
        {"jn02cd", false, 1, "EA3BBB 57 003 JN02CD"},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.line);
        if (l.down)
            press(text3(), Qt::Key_Down);
        QStringList writes;
        {
            // Records just this line, and the Down before it stays outside. The filter below
            // counts the updates of the QSO table, so the insert of a new QSO and the writes to
            // other tables don't enter the number.
            const test::StatementLog log(contest.db());
            quickLine(QString::fromLatin1(l.line));
            for (const QString& sql : log.started())
                if (sql.startsWith(QStringLiteral("UPDATE [QSO] SET")))
                    writes << sql;
        }
        // The exact number matters in both directions: more means a value was written separately
        // again, and fewer means that a read ran on a file without the values it depends on.
        EXPECT_EQ(writes.size(), l.writes) << writes.join(u'\n').toStdString();
        // The highest ID is the QSO made by the first line, which the other two correct.
        const QSqlRecord q = contest.db()
                                 .select(QStringLiteral("SELECT * FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [ID] DESC"),
                                         {list})
                                 .first();
        EXPECT_EQ(QStringList({q.value("INDICATIU").toString(), q.value("RST REBUT").toString(),
                               q.value("CONTROL REBUT").toString(), q.value("QTH LOCATOR").toString()})
                      .join(u' '),
                  QString::fromLatin1(l.stored));
    }
}

}  // namespace
