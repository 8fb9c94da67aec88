/*
 * Drives the import, transfer and join windows the way an operator would, with mouse events sent
 * to their buttons and lists, over the database of a fixture contest. A typical test writes a file
 * from that contest, makes the file chooser answer with it, clicks the button that adds files, and
 * then checks the entries, the rows stored and the boxes shown. The chooser, the message sink and
 * state() are shared by the whole program, so what a test changes there has to be put back.
 * Imports go into the same database the file was written from, which is why results are measured
 * as contests added.
 */
#include "exchange/EdiImportWindow.h"
#include "exchange/EdiWriter.h"
#include "exchange/TransferWindows.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"

#include "ExchangeFixture.h"
#include "support/Controls.h"
#include "support/RealBoxes.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <vector>

namespace kx {
namespace {

using test::child;
using test::FixtureContest;
using test::realBoxes;

// Both events are delivered synchronously, so the button's slot has run by the time the second
// sendEvent returns. The release carries NoButton as its held buttons, because Qt reports the
// state after the event. processEvents then runs what the click queued, so callers can check the
// result at once.
void pressAt(QWidget* w, const QPointF& at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
    QApplication::processEvents();
}

void click(QWidget* w)
{
    // A fatal assertion leaves this helper but not the test that called it: a missing button is
    // reported here and the test goes on.
    ASSERT_NE(w, nullptr);
    pressAt(w, QRectF(w->rect()).center());
}

// A click on an entry of a list, or on its tick box.
void clickEntry(QListWidget* list, int row, bool onTick)
{
    // The entries need a laid-out list before visualItemRect can give their places.
    list->show();
    const QRect r = list->visualItemRect(list->item(row));
    // The rectangle is in viewport coordinates and item views take their mouse events there, so
    // the click goes to the viewport and not to the list itself. Ten pixels from the left edge
    // falls on the tick box; the centre falls on the text.
    pressAt(list->viewport(), onTick ? QPointF(r.left() + 10, r.center().y()) : QPointF(r.center()));
}

// Replaces the file dialog for as long as the object lives. Each call of the chooser returns the
// same files, so clicking the button twice offers them twice. The destructor puts back the chooser
// found at construction, so objects in nested scopes undo each other in the right order.
struct Chooser {
    explicit Chooser(QStringList files)
    {
        // The list is captured by value because the lambda is called long after the constructor's
        // argument is gone.
        previous = setImportFileChooser([files](QWidget*, const QString&, const QString&, bool) { return files; });
    }
    ~Chooser() { setImportFileChooser(previous); }
    ImportFileChooser previous;
};

int contests(const Database& db)
{
    return db.scalar("SELECT count(*) FROM [Dades generals]").toInt();
}

TEST(EdiImportWindow, ChosenFilesGiveOneEntryPerContestAndImportMakesItCurrent)
{
    FixtureContest f;
    // However many files the export writes, they all belong to one contest, hence the single entry
    // expected below.
    const ExportOutcome o = exportEdi(f.source(), f.base(), {});
    Chooser chooser(o.written);
    RecordingMessageSink sink;
    EdiImportWindow w;
    w.show();
    QPushButton* import = child<QPushButton>(&w, "Command3");
    EXPECT_FALSE(import->isEnabled());
    click(child<QPushButton>(&w, "Command1"));
    ASSERT_EQ(w.list()->count(), 1);
    EXPECT_EQ(w.list()->item(0)->text(), "2026/07/04 --- CONCURSO DE PRUEBA V-UHF");
    click(child<QPushButton>(&w, "Command1"));  // the same files again add no entry
    EXPECT_EQ(w.list()->count(), 1);

    clickEntry(w.list(), 0, false);
    EXPECT_TRUE(import->isEnabled());
    // Command5 drops the selection and Command6 makes it again; the enabled state of the import
    // button is what shows it.
    click(child<QPushButton>(&w, "Command5"));
    EXPECT_FALSE(import->isEnabled());
    click(child<QPushButton>(&w, "Command6"));
    EXPECT_TRUE(import->isEnabled());

    const int before = contests(f.b.db());
    click(import);
    EXPECT_EQ(contests(f.b.db()), before + 1);
    // The import makes a new contest instead of writing into the one the files came from, and the
    // program moves to it.
    EXPECT_NE(state().ConcursActual, f.b.contest());
    // The stored name gains the suffix (REG1TEST), which the entry in the list did not have.
    EXPECT_EQ(f.b.db().scalar("SELECT [DENOMINACIO] FROM [Dades generals] WHERE [NUM CONTEST] = ?",
                              {state().ConcursActual}).toString(),
              "CONCURSO DE PRUEBA V-UHF (REG1TEST)");
    // last() may not be called on an empty list, so the test has to stop here if nothing was
    // shown.
    ASSERT_FALSE(sink.shown.isEmpty());
    EXPECT_EQ(sink.shown.last().box.text, QString::fromUtf8("Proceso de importación finalizado"));
}

// A log closed by its END line that announces a record more than it holds is
// taken whole through the window, which says that the count differs.
TEST(EdiImportWindow, ALogClosedByItsEndLineIsTakenAndItsCountNoted)
{
    FixtureContest f;
    const QString path = exportEdi(f.source(), f.base(), {}).written.first();
    QByteArray bytes = test::readBytes(path);
    // Without this check a changed export format would make the replacement below do nothing, and
    // the test would run on an undamaged count.
    ASSERT_TRUE(bytes.contains("[QSORecords;5]"));
    bytes.replace("[QSORecords;5]", "[QSORecords;6]");
    // The log is wrapped in a line before its header and an END line after its records, neither of
    // which may cost it a QSO.
    bytes = "# EMAIL : ea3xyz@example.org\r\n" + bytes + "[END; other logger]\r\n";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    // Closing flushes the bytes, so the window reads the changed log.
    file.close();
    Chooser chooser({path});
    EdiImportWindow w;
    w.show();
    click(child<QPushButton>(&w, "Command1"));
    ASSERT_EQ(w.list()->count(), 1);
    click(child<QPushButton>(&w, "Command6"));
    // With no sink set, messages come up as real modal boxes, which the timer function below has
    // to answer.
    MessageSink* before = setMessageSink(nullptr);
    QStringList shown;
    // Looks for the active message box and tries again after 20 ms while there is none. Once
    // found, its text is kept before Ok closes it, and the function starts itself again until two
    // boxes are answered. It captures itself by reference, so it must live as long as its timers.
    std::function<void()> answer = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(20, answer);
            return;
        }
        shown << box->text();
        box->button(QMessageBox::Ok)->click();
        if (shown.size() < 2)
            QTimer::singleShot(0, answer);
    };
    // Has to be started before the click: a modal box keeps the click from returning, and the
    // timer fires inside the box's own event loop.
    QTimer::singleShot(0, answer);
    click(child<QPushButton>(&w, "Command3"));
    setMessageSink(before);
    // The order matters too: the note on the count comes before the closing message.
    EXPECT_EQ(shown, (QStringList{QFileInfo(path).fileName() +
                                      ": el fichero anuncia 6 QSO y contiene 5; se han importado los 5",
                                  QString::fromUtf8("Proceso de importación finalizado")}));
    const int contest = state().ConcursActual;
    // Source and copy lie in one database; were the numbers equal, the query below would read the
    // fixture's own QSOs and prove nothing.
    ASSERT_NE(contest, f.b.contest());
    const QList<QSqlRecord> qsos = f.b.db().select(
        "SELECT [QSO].[INDICATIU] FROM [QSO] JOIN [Llistes] USING ([ID LLISTA]) WHERE [NUM CONTEST] = ? "
        "ORDER BY [QSO].[ID]",
        {contest});
    QStringList calls;
    for (const QSqlRecord& r : qsos)
        calls << r.value(0).toString();
    // F6ABC stands twice in the log and twice here: the import neither merges repeated calls nor
    // changes their order.
    EXPECT_EQ(calls, (QStringList{"F6ABC", "EA3BBB", "I1XYZ", "F6ABC", "EA3ZZZ"}));
}

TEST(TransferImportWindow, TickedContestsAreCopiedAndUnticked)
{
    FixtureContest f;
    const QString file = writeTransferFile(f.b.db(), f.base("KXwin"), {f.b.contest()}, {}).written.first();
    RecordingMessageSink sink;
    TransferImportWindow w;
    w.show();
    QPushButton* import = child<QPushButton>(&w, "Command3");
    {
        Chooser chooser({file});
        // The same file is chosen twice, giving two entries that can each be imported as a contest
        // of their own.
        click(child<QPushButton>(&w, "Command5"));
        click(child<QPushButton>(&w, "Command5"));  // a second file's entries come below
    }
    ASSERT_EQ(w.list()->count(), 2);
    EXPECT_FALSE(import->isEnabled());
    clickEntry(w.list(), 1, true);
    EXPECT_EQ(w.list()->item(1)->checkState(), Qt::Checked);
    EXPECT_TRUE(import->isEnabled());
    // One entry was ticked by hand, yet two contests are added below, so Command1 must have ticked
    // the other.
    click(child<QPushButton>(&w, "Command1"));
    const int before = contests(f.b.db());
    click(import);
    EXPECT_EQ(contests(f.b.db()), before + 2);
    // The button is disabled again because a finished import takes the ticks away.
    EXPECT_FALSE(import->isEnabled());
    ASSERT_FALSE(sink.shown.isEmpty());
    EXPECT_EQ(sink.shown.last().box.text, QString::fromUtf8("Importación finalizada correctamente"));

    // A file of another kind is refused and leaves the list alone.
    QFile other(f.base("KXtext") + ".Mdb");
    // The name ends like that of a transfer file, so the refusal has to come from the content.
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("text");
    other.close();
    Chooser chooser({other.fileName()});
    click(child<QPushButton>(&w, "Command5"));
    EXPECT_EQ(sink.shown.last().box.text, "Este fichero no es de Kestrelog");
    EXPECT_EQ(w.list()->count(), 2);
}

// QSOs of a list the file lacks are left out of each contest of the file
// imported: the operator is told once, in his language, naming the file.
TEST(TransferImportWindow, QsosOfAListTheFileLacksAreToldOnce)
{
    FixtureContest f;
    const QString file = writeTransferFile(f.b.db(), f.base("KXsolts"), {f.b.contest()}, {}).written.first();
    // Moves one QSO to list 99999, which the file does not hold, and leaves the rest of the
    // contest as it was.
    Database::open(file).exec("UPDATE [QSO] SET [ID LLISTA] = 99999 WHERE [ID LLISTA] = ? AND [NUM QSO] = 3", {f.l144});
    // The file is closed here so that the window opens it afresh, with the change in it.
    Database::closeFile(file);
    RecordingMessageSink sink;
    TransferImportWindow w;
    w.show();
    {
        Chooser chooser({file});
        click(child<QPushButton>(&w, "Command5"));
        click(child<QPushButton>(&w, "Command5"));
    }
    ASSERT_EQ(w.list()->count(), 2);
    clickEntry(w.list(), 0, true);
    clickEntry(w.list(), 1, true);
    const int before = contests(f.b.db());
    // Language 1 gives the Catalan text expected below. It is set just around the import, and 0 is
    // put back before the checks.
    state().Idioma = 1;
    click(child<QPushButton>(&w, "Command3"));
    state().Idioma = 0;
    // The stray QSO does not stop either contest from being imported.
    EXPECT_EQ(contests(f.b.db()), before + 2);
    QStringList told;
    for (const auto& shown : sink.shown)
        told << shown.box.text;
    // Both entries come from the same file and meet the same stray QSO, so a message per contest
    // would give a count of 2.
    EXPECT_EQ(told.count("KXsolts.Mdb: 1 QSO no s'han importat: la seva llista no és al fitxer"), 1)
        << told.join(" | ").toStdString();
}

// The logo is the program folder's "KXLogo.gif", whatever folder the program
// was started from.
TEST(TransferImportWindow, ShowsTheLogoOfTheProgramFolder)
{
    FixtureContest f;
    // The case differs from the name the program asks for, so the search must disregard it.
    QFile gif(f.folder.file(QStringLiteral("kxlogo.GIF")));
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
    // A 1x1 GIF.
    gif.write(QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b"));
    gif.close();
    TransferImportWindow w;
    const auto* image1 = w.findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_NE(image1, nullptr);
    // The size of one pixel shows that the picture came from the file written above.
    EXPECT_EQ(image1->pixmap().size(), QSize(1, 1));
}

// A transfer file carries tables only: one whose schema would run its own
// SQL on this program's connection is refused by name before it is read.
TEST(TransferImportWindow, AFileThatWouldRunItsOwnSqlIsRefusedByName)
{
    FixtureContest f;
    // One changed file: its base name, the SQL run on it after the export, and the words the
    // refusal must contain.
    struct Case {
        const char* file;
        const char* script;
        const char* what;
    };
    // The view would answer reads of the table with forged rows, RAISE(IGNORE) would drop inserts
    // without an error, and the computed column would run its expression when read.
    const std::vector<Case> cases = {
        {"KXview", "DROP TABLE [Dades generals]; CREATE VIEW [Dades generals] AS SELECT 1 AS [NUM CONTEST], "
                   "'Forged' AS [DENOMINACIO], 0 AS [CODI PREDEFINIT]",
         "[Dades generals] es de tipo vista, no tabla"},
        {"KXtrigger", "CREATE TRIGGER [t] BEFORE INSERT ON [QSO] BEGIN SELECT RAISE(IGNORE); END",
         "[t] (disparador) no es de esta versión"},
        {"KXcomputed", "ALTER TABLE [Dades generals] ADD COLUMN [Big] BLOB AS (zeroblob(1000))",
         "[Dades generals].[Big] es una columna calculada"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = writeTransferFile(f.b.db(), f.base(c.file), {f.b.contest()}, {}).written.first();
        // The script runs on a finished export, so the added schema is all that sets the file
        // apart.
        Database::openFile(file).execScript(QString::fromUtf8(c.script));
        Database::closeFile(file);
        TransferImportWindow w;
        w.show();
        Chooser chooser({file});
        const QStringList boxes = realBoxes([&] { click(child<QPushButton>(&w, "Command5")); });
        ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
        EXPECT_TRUE(boxes.first().startsWith(QString::fromLatin1(c.file) + ".Mdb: ")) << boxes.first().toStdString();
        EXPECT_TRUE(boxes.first().contains(QString::fromUtf8(c.what))) << boxes.first().toStdString();
        // Nothing from a refused file may reach the list.
        EXPECT_EQ(w.list()->count(), 0);
    }
}

TEST(TransferJoinWindow, GathersTheListsOfFilesOfOneTemplate)
{
    FixtureContest f;
    const QString first = writeTransferFile(f.b.db(), f.base("KXa"), {f.b.contest()}, {}).written.first();
    test::ContestBuilder other;
    // This contest has a code and name of its own, so its file must not join the first one's.
    other.code(5).set("DENOMINACIO", "Otro");
    other.list();
    const QString second = writeTransferFile(f.b.db(), f.base("KXb"), {other.contest()}, {}).written.first();
    RecordingMessageSink sink;
    TransferJoinWindow w;
    w.show();
    {
        Chooser chooser({first});
        click(child<QPushButton>(&w, "Command5"));
        // Adding the same file again gives a second branch; the two are not merged.
        click(child<QPushButton>(&w, "Command5"));
    }
    ASSERT_EQ(w.tree()->topLevelItemCount(), 2);
    EXPECT_EQ(w.tree()->topLevelItem(0)->text(0), "Concurso de Prueba V-UHF");
    EXPECT_EQ(w.tree()->topLevelItem(0)->childCount(), 4);
    EXPECT_EQ(w.tree()->topLevelItem(0)->child(0)->text(0), "EA3XYZ 144");
    EXPECT_TRUE(w.title()->text().startsWith("Juntar logs del concurso "));
    {
        Chooser chooser({second});
        click(child<QPushButton>(&w, "Command5"));
    }
    // The refused file leaves the tree with its two branches.
    EXPECT_EQ(w.tree()->topLevelItemCount(), 2);
    ASSERT_FALSE(sink.shown.isEmpty());
    EXPECT_TRUE(sink.shown.last().box.text.startsWith("Este fichero no corresponde a un "));
    // In this window Command1 empties the tree, whereas in the transfer import window it ticks
    // entries.
    click(child<QPushButton>(&w, "Command1"));
    EXPECT_EQ(w.tree()->topLevelItemCount(), 0);
}

}  // namespace
}  // namespace kx
