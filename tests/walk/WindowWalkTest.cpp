// Opens every window the program registers, in Spanish and in Catalan, as
// the program does (a program folder laid out on first start, main()'s own
// registrations), and checks each one, every tab page and view, at its
// designed size and maximised: every caption has a text in the other
// language, no word of the other language shows, no text is wider than the
// room it has (grid cells, text boxes, chart axes and the status bar's
// panels included), Tab follows the eye, Tab reaches every control (the
// frame's toolbar a window shows included) and shows where it stands, Esc
// leaves every window but the main one, and nothing is said on opening. A
// picture of each window is left in the folder named by KX_SHOTS, else in
// "shots" beside the test program.
//
// A window registered in main() joins the walk by itself. One that needs
// more than the walk's contest and open list before it opens gets a line in
// `preparations`; one with panels shown by its buttons a line in `views`;
// one opened only from inside another window a line in `innerWindows`, or in
// `innerDialogs` where it runs modally.
#include "contest/ContestCreation.h"
#include "contest/WizardFixtures.h"
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "schema/Database.h"
#include "schema/ShippedFiles.h"
#include "shell/WindowRoutines.h"
#include "shell/Application.h"
#include "shell/Formats.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "support/TempFolder.h"
#include "support/Waiting.h"
#include "support/WindowCheck.h"
#include "tools/Bearing.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QHash>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

int kestrelogMain(int argc, char** argv);

namespace kx {
namespace {

const QString kLanguage[] = {QStringLiteral("es"), QStringLiteral("ca")};
const QSize kMainSize(1440, 1000);

using test::settle;

QString shotFolder()
{
    const QString named = qEnvironmentVariable("KX_SHOTS");
    return named.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("shots")) : named;
}

bool hasLetter(const QString& text)
{
    // The degree sign of a bearing ("259 º") is the ordinal sign, a letter to Unicode.
    for (QChar c : text)
        if (c.isLetter() && c != QChar(0x00BA))
            return true;
    return false;
}

// Checks a window's subsystem has still to pass ("captions", "tab order",
// "messages": none on opening), by window: the window is walked and
// pictured, those checks are not yet made. Drop a line when it passes them.
const QHash<QString, QSet<QString>> pending = {
    // The search keeps the focus order it was designed with: Enter in a date
    // box moves on by it, and Tab onto its buttons runs them.
    {QStringLiteral("ResuIndic"), {QStringLiteral("tab order")}},
    // With no removable drive the backup window says so as it opens and, by
    // design, stops there with its captions untranslated.
    {QStringLiteral("CopiaSeg"), {QStringLiteral("captions"), QStringLiteral("messages")}},
    // The export dialogs name formats and files ("HTML", "ADIF 1.1",
    // "DD/MM/YY", "EA3QQ-144.log") that have no rows in the caption table.
    {QStringLiteral("Export2"), {QStringLiteral("captions")}},
    {QStringLiteral("ExportASCII"), {QStringLiteral("captions")}},
    {QStringLiteral("ExportCabrilloURE"), {QStringLiteral("captions")}},
};

// Windows that keep their designed Spanish captions in both languages: they
// record none, and no Catalan row is shipped for them.
const QSet<QString> kKeptInSpanish = {QStringLiteral("Compara"), QStringLiteral("Indics"),
                                      QStringLiteral("Juntar")};

// Captions by window, control (the window's own name for its title) and
// column (a tab's index), as each language shows them.
struct Words {
    const char* form;
    const char* control;
    const char* column;
    const char* es;
    const char* ca;
};
const Words kWords[] = {
    {"Indics", "Indics", "0", "Archivo indicativos", "Archivo indicativos"},
    {"Indics", "Label1", "0", "Indicativo", "Indicativo"},
    {"Compara", "Compara", "0", "Comparativa de concursos", "Comparativa de concursos"},
    {"Compara", "SSTab1", "0", "Resumen", "Resumen"},
    {"Compara", "SSTab1", "4", "Distritos EA", "Distritos EA"},
    {"Compara", "LL2", "0", "Mejor DX", "Mejor DX"},
    {"Juntar", "Juntar", "0", "Juntar logs", "Juntar logs"},
    {"Juntar", "Command5", "0", "Buscar log", "Buscar log"},
    {"Juntar", "Command1", "0", "Borrar panel", "Esborrar panell"},
};

// Words a window of each language must not show as its own: the other
// language's spelling of its captions, and misspellings of both.
const QSet<QString> kForeignWords[] = {
    // Not Spanish.
    {QStringLiteral("Mode"), QStringLiteral("amb"), QStringLiteral("Numero"), QStringLiteral("Sortir"),
     QStringLiteral("Mitjana"), QStringLiteral("Millor"), QStringLiteral("Activitat")},
    // Not Catalan.
    {QStringLiteral("con"), QStringLiteral("Parte"), QStringLiteral("MAYÚS"), QStringLiteral("Numero"),
     QStringLiteral("Modo"), QStringLiteral("Salir"), QStringLiteral("Fecha"),
     QStringLiteral("Indicativo"), QStringLiteral("Actividad"), QStringLiteral("Mejor")},
};

// Windows a keyboard check ("tab reach", "escape") does not hold for, and why.
struct Exemption {
    QString form, check, why;
};
const QList<Exemption> exemptions = {
    {QStringLiteral("ResuIndic"), QStringLiteral("tab reach"),
     QStringLiteral("its buttons act as Tab brings the focus to them, and Salir closes the window")},
    {QStringLiteral("LogQSOs"), QStringLiteral("escape"),
     QStringLiteral("the logging window itself, left by F12: an Esc typed while logging must not close it")},
};

bool isExempt(const QString& form, const char* check)
{
    return std::any_of(exemptions.cbegin(), exemptions.cend(),
                       [&](const Exemption& e) { return e.form == form && e.check == QLatin1String(check); });
}

bool isPending(const QString& form, const char* check)
{
    return pending.value(form).contains(QString::fromLatin1(check));
}

// The contest hub on a contest made from template `codi`, its lists active
// and given totals as a log would have stored them.
void hubOnTemplate(int codi)
{
    const Database contest = Database::open(QStringLiteral("Contest.mdb"));
    const CreationResult made = ContestCreation(contest, Database::open(QStringLiteral("Predefinidos.mdb")))
                                    .create(codi, QDate(2026, 3, 1), std::nullopt);
    ASSERT_TRUE(made.ok());
    const int n = made.contest.numContest;
    contest.exec(QStringLiteral("UPDATE [Llistes] SET [ACTIVA] = 1, [INDICATIU] = 'EA3KX', [INDICATIU NET] = 'EA3KX', "
                                "[TITOL DE LA LLISTA] = 'EA3KX ' || [BANDA] || ' MHz ' || coalesce([MODE], ''), "
                                "[QSOS] = 1234, [SUMAPUNTS] = 123456, [MULTIPLICADORS] = 123, "
                                "[PUNTUACIO FINAL] = 15185088, [QSOS2] = 1234, [SUMAPUNTS2] = 123456, "
                                "[MULTIPLICADORS2] = 12, [PUNTUACIO FINAL2] = 1481472 WHERE [NUM CONTEST] = ?"),
                 {n});
    state().ConcursActual = n;
    openContestHub(MainWindow::instance());
}

// The log of the walk's list as a big station's would be: 300 QSOs more, each
// at the longest distance, over 255 squares, which bring the final score to
// ten digits, the most a list record holds. Once the window has gone the list
// is as it was, for the windows walked after it.
void largestFigures(QWidget* w)
{
    auto* log = qobject_cast<LogWindow*>(w);
    ASSERT_NE(log, nullptr);
    const int list = state().LlistaActual;
    const Database contest = Database::open(QStringLiteral("Contest.mdb"));
    const qint64 lastId = contest.scalar(QStringLiteral("SELECT coalesce(max([ID]), 0) FROM [QSO]")).toLongLong();
    const QSqlRecord record =
        contest.select(QStringLiteral("SELECT * FROM [Llistes] WHERE [ID LLISTA] = ?"), {list}).value(0);
    contest.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                                "INSERT INTO [QSO] ([ID LLISTA], [NUM QSO], [DATA], [HORA], [PERIODE], [INDICATIU], "
                                "[INDICATIU NET], [QTH LOCATOR], [GRID], [QRB], [PUNTS], [NUL], [REPETIT], "
                                "[ID MULTIPLICADOR]) "
                                "SELECT ?, 100 + i, '2026-07-05', '09:00:00', 1, 'ZL' || i || 'AA', 'ZL' || i || 'AA', "
                                "'RR99XX', 'RR99', 20038, 28053, 0, 0, printf('K%03d', i % 255) FROM n"),
                 {list});
    QObject::connect(w, &QObject::destroyed, [lastId, record, list] {
        const Database db = Database::open(QStringLiteral("Contest.mdb"));
        db.exec(QStringLiteral("DELETE FROM [QSO] WHERE [ID] > ?"), {lastId});
        QStringList fields;
        QVariantList values;
        for (int i = 0; i < record.count(); ++i) {
            fields << bracket(record.fieldName(i)) + QStringLiteral(" = ?");
            values << record.value(i);
        }
        db.exec(QStringLiteral("UPDATE [Llistes] SET ") + fields.join(QStringLiteral(", "))
                    + QStringLiteral(" WHERE [ID LLISTA] = ?"),
                values << list);
    });
    log->qsos()->requery();
    log->refreshTotals();
    log->refreshFigures();
    EXPECT_EQ(log->label(4)->text().size(), 13) << log->label(4)->text().toStdString();
    EXPECT_EQ(log->label(16)->text(), formatNumber(20038, u"#,##0"));
}

// More views of a window than its tab pages: what to do for each, by window.
const QHash<QString, QList<std::pair<QString, std::function<void(QWidget*)>>>> views = {
    {QStringLiteral("LogQSOs"), {{QStringLiteral("figures"), largestFigures}}},
    {QStringLiteral("DGen"),
     {{QStringLiteral("list"), [](QWidget* w) { arrayMember<QAbstractButton>(w, QStringLiteral("Command29"), 1)->click(); }}}},
    // Each way the hub shows results: stages, contest total, band groups, two parts, counties.
    {QStringLiteral("SELLLISTA"),
     {{QStringLiteral("template1"), [](QWidget*) { hubOnTemplate(1); }},
      {QStringLiteral("template12"), [](QWidget*) { hubOnTemplate(12); }},
      {QStringLiteral("template93"), [](QWidget*) { hubOnTemplate(93); }},
      {QStringLiteral("template39"), [](QWidget*) { hubOnTemplate(39); }},
      {QStringLiteral("template10"), [](QWidget*) { hubOnTemplate(10); }}}},
};

// The program's state for one language: its folder laid out as on a first
// start, the main window started, a contest with two lists and QSOs.
struct Walk {
    int language = 0;
    test::ProgramFolderFixture folder;
    RecordingMessageSink messages;
    std::unique_ptr<MainWindow> main;
    test::RichContest contest;
    // Texts of the Spanish walk by window and key, to tell a text left in Spanish.
    QHash<QString, QString>* spanish = nullptr;
    QStringList failures;
    const QString contestName = QStringLiteral("Prova 2026");  // the walk's contest

    // The toolbars the frame shows with no window open.
    QList<QToolBar*> frameBars;

    // The shipped Catalan rows by key: text, and whether it is applied.
    QHash<QString, std::pair<QString, bool>> catalan;

    explicit Walk(int idioma, QHash<QString, QString>* spanishTexts) : language(idioma), spanish(spanishTexts)
    {
        ShippedFiles::layOut(folder.path());
        // Taken before any window records its texts of the moment.
        for (const QSqlRecord& r : Database::open(QStringLiteral("Extres.mdb"))
                                       .select(QStringLiteral("SELECT [FORMULARI], [CONTROL], [COLUMNA], [PROPIETAT], "
                                                              "[RETOL], [traduir] FROM [Retols] "
                                                              "WHERE [IDIOMA] = 1 AND [INDEX] = -1")))
            catalan.insert(key(r.value(0).toString(), {r.value(1).toString(), r.value(2).toString(),
                                                       r.value(3).toString(), QString()}),
                           {r.value(4).toString(), r.value(5).toInt() != 0});
        Database::open(QStringLiteral("Extres.mdb"))
            .exec(QStringLiteral("UPDATE [Quin Idioma] SET [quinidioma] = ?"), {idioma});
        main = std::make_unique<MainWindow>();
        main->startUp();
        main->resize(kMainSize);
        main->show();
        for (QToolBar* bar : main->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
            if (bar->isVisible())
                frameBars << bar;
        contest = test::buildRichContest(999);
        resetState();
        settle();
    }
    ~Walk()
    {
        main->mdiArea()->closeAllSubWindows();
        settle();
        main.reset();
        settle();
        state().Idioma = 0;
    }

    // Each window starts from the walk's contest and list, whatever the one before did.
    void resetState()
    {
        state().ConcursActual = contest.contest;
        state().LlistaActual = contest.list144;
        state().ModeConcurs = QStringLiteral("FINAL");
    }

    static QString key(const QString& form, const WindowText& t)
    {
        // The table's columns compare without regard to case.
        return (form + QLatin1Char('|') + t.control + QLatin1Char('|') + t.column + QLatin1Char('|') + t.property)
            .toLower();
    }

    // The window's captions against the other language's rows.
    void checkCaptions(QWidget* w, const QString& form)
    {
        // A caption that names the contest names it in either language.
        if (language == 0 && w->windowTitle().contains(contestName))
            spanish->insert(form + QStringLiteral("|title"), w->windowTitle());
        else if (language == 1 && spanish->contains(form + QStringLiteral("|title"))
                 && !w->windowTitle().contains(contestName))
            failures << QStringLiteral("%1's caption '%2' lost the contest's name").arg(form, w->windowTitle());
        const QList<WindowText> texts = windowTexts(w);
        checkTableWords(texts, form);
        QHash<QString, int> members;  // a control array's members share one row
        for (const WindowText& t : texts)
            ++members[key(form, t)];
        for (const WindowText& t : texts) {
            if (!hasLetter(t.shown))
                continue;
            const QString where = QStringLiteral("%1.%2[%3].%4 '%5'").arg(form, t.control, t.column, t.property, t.shown);
            const auto row = catalan.constFind(key(form, t));
            if (kKeptInSpanish.contains(form)) {
                if (row != catalan.constEnd())
                    failures << QStringLiteral("a Catalan row is shipped for ") + where;
                if (language == 0)
                    spanish->insert(key(form, t), t.shown);
                else if (t.property == QLatin1String("CAPTION") && !wordsOf(form, t)
                         && spanish->value(key(form, t)) != t.shown)
                    failures << QStringLiteral("translated, though kept in Spanish: ") + where;
                continue;
            }
            if (row == catalan.constEnd()) {
                if (!isPending(form, "captions"))
                    failures << QStringLiteral("no Catalan text for ") + where;
                continue;
            }
            if (language == 0) {
                spanish->insert(key(form, t), t.shown);
                continue;
            }
            // An unflagged row marks a text shown as it stands (data, names).
            const auto es = spanish->constFind(key(form, t));
            if (!isPending(form, "captions") && row->second && members.value(key(form, t)) == 1
                && es != spanish->constEnd() && *es == t.shown && row->first != t.shown)
                failures << QStringLiteral("left in Spanish (Catalan '%1') ").arg(row->first) + where;
        }
    }

    static const Words* wordsOf(const QString& form, const WindowText& t)
    {
        for (const Words& row : kWords)
            if (form == QLatin1String(row.form) && t.control == QLatin1String(row.control)
                && t.column == QLatin1String(row.column) && t.property == QLatin1String("CAPTION"))
                return &row;
        return nullptr;
    }

    // The window's captions against the table's words for its language.
    void checkTableWords(const QList<WindowText>& texts, const QString& form)
    {
        for (const Words& row : kWords) {
            if (form != QLatin1String(row.form))
                continue;
            const auto shown = std::find_if(texts.cbegin(), texts.cend(),
                                            [&](const WindowText& t) { return wordsOf(form, t) == &row; });
            const QString want = QString::fromUtf8(language == 0 ? row.es : row.ca);
            if (shown == texts.cend())
                failures << QStringLiteral("%1.%2[%3] is not shown").arg(form, row.control, row.column);
            else if (shown->shown.trimmed() != want)
                failures << QStringLiteral("%1.%2[%3] shows '%4', not '%5'")
                                .arg(form, row.control, row.column, shown->shown, want);
        }
    }

    // Every tab page of the window in turn, then the first again.
    void forEachPage(QWidget* w, const std::function<void(const QString&)>& look)
    {
        look(QString());
        for (QTabWidget* tabs : w->findChildren<QTabWidget*>()) {
            if (!tabs->isVisibleTo(w))
                continue;
            const int was = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (i == was || !tabs->isTabEnabled(i) || !tabs->isTabVisible(i))
                    continue;
                tabs->setCurrentIndex(i);
                if (tabs->currentIndex() != i) {
                    // A window that turns its pages only with its own buttons.
                    const QSignalBlocker quiet(tabs);
                    tabs->setCurrentIndex(i);
                }
                settle();
                look(QStringLiteral("-%1-%2").arg(tabs->objectName()).arg(i));
            }
            const QSignalBlocker quiet(tabs);
            tabs->setCurrentIndex(was);
            settle();
        }
    }

    // The window's own words against the other language's.
    void checkWords(QWidget* w, const QString& form)
    {
        if (isPending(form, "captions") || kKeptInSpanish.contains(form))
            return;
        for (const QString& word : test::shownWords(w))
            if (kForeignWords[language].contains(word))
                failures << QStringLiteral("%1 shows '%2'").arg(form, word);
    }

    void checkFit(QWidget* w, const QString& form, const QString& size)
    {
        forEachPage(w, [&](const QString& page) {
            QStringList clipped = test::clippedTexts(w);
            // A window writes into the frame's status bar too.
            if (w != main.get())
                clipped << test::clippedTexts(main->statusBar());
            for (const QString& c : clipped)
                failures << QStringLiteral("%1 %2%3: %4").arg(form, size, page, c);
            checkWords(w, form);
            const QStringList order = isPending(form, "tab order") ? QStringList() : test::tabOrderFaults(w);
            for (const QString& c : order)
                failures << QStringLiteral("%1 %2%3: %4").arg(form, size, page, c);
            test::saveShot(w, shotFolder(), QStringLiteral("%1-%2-%3%4").arg(form, kLanguage[language], size, page));
        });
    }

    // The frame's toolbars a window inside the frame shows as its own, in
    // place of or beside the frame's; not those for the mouse alone, whose
    // commands the window's keys and the menus give (the log's, the map's).
    QList<QWidget*> frameToolBars(QWidget* w) const
    {
        QList<QWidget*> bars;
        if (qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            for (QToolBar* bar : main->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
                if (bar->isVisible() && !frameBars.contains(bar) && !bar->property(ForTheMouseProperty).toBool())
                    bars << bar;
        return bars;
    }

    // Every control reached by Tab, on every page.
    void checkTabReach(QWidget* w, const QString& form, const QString& view = {})
    {
        if (isExempt(form, "tab reach"))
            return;
        const QPointer<QWidget> alive(w);
        forEachPage(w, [&](const QString& page) {
            if (!alive)
                return;
            for (const QString& c : test::unreachableByTab(w, frameToolBars(w)))
                failures << QStringLiteral("%1%2%3: %4").arg(form, view, page, c);
            if (alive && !isPending(form, "focus mark"))
                for (const QString& c : test::tabStopsWithoutMark(w))
                    failures << QStringLiteral("%1%2%3: %4").arg(form, view, page, c);
            if (!alive)
                failures << QStringLiteral("%1%2%3: Tab closes the window").arg(form, view, page);
        });
    }

    // A window at its designed size and maximised.
    void look(QWidget* w, const QString& form)
    {
        settle();
        checkCaptions(w, form);
        checkFit(w, form, QStringLiteral("designed"));
        checkTabReach(w, form);
        for (const auto& [view, show] : views.value(form)) {
            show(w);
            settle();
            noMessages(form + QLatin1Char(' ') + view);
            checkFit(w, form, QStringLiteral("designed-") + view);
            checkTabReach(w, form, QLatin1Char(' ') + view);
        }
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            sub->showMaximized();
        else
            w->resize(kMainSize.expandedTo(w->minimumSize()).boundedTo(w->maximumSize()));
        settle();
        checkFit(w, form, QStringLiteral("maximised"));
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
            sub && w->maximumSize() != w->minimumSize() && w->size() != sub->contentsRect().size())
            failures << QStringLiteral("%1 maximised: %2x%3 in a frame of %4x%5")
                            .arg(form)
                            .arg(w->width())
                            .arg(w->height())
                            .arg(sub->contentsRect().width())
                            .arg(sub->contentsRect().height());
        // A maximised child makes the next one open maximised too.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            sub->showNormal();
    }

    // A dialog that runs modally once `open` opens it: looked at from inside its own loop.
    void lookAtDialog(const QString& name, const std::function<void()>& open)
    {
        bool seen = false;
        std::function<void(int)> whenShown = [&](int tries) {
            QWidget* d = QApplication::activeModalWidget();
            if (!d) {
                if (tries > 0)
                    QTimer::singleShot(10, [&, tries] { whenShown(tries - 1); });
                return;
            }
            seen = true;
            const QPointer<QWidget> alive(d);
            look(d, d->objectName());
            checkEscape(d, d->objectName());
            if (!alive || !alive->isVisible())
                return;
            if (auto* dialog = qobject_cast<QDialog*>(d))
                dialog->reject();
            else
                d->close();
        };
        QTimer::singleShot(0, [&] { whenShown(50); });
        open();
        settle();
        noMessages(name);
        if (!seen)
            failures << name + QStringLiteral(" did not open");
    }

    // Esc leaves the window, or asks its exit question first.
    void checkEscape(QWidget* w, const QString& form)
    {
        if (isExempt(form, "escape"))
            return;
        if (const QString fault = test::escapeFault(w); !fault.isEmpty())
            failures << QStringLiteral("%1: %2").arg(form, fault);
    }

    void noMessages(const QString& form)
    {
        if (isPending(form, "messages"))
            messages.shown.clear();
        for (const RecordingMessageSink::Shown& m : messages.shown)
            failures << QStringLiteral("%1 said: %2").arg(form, m.box.text);
        messages.shown.clear();
    }
};

// What a window needs before it opens, beyond the walk's contest and list.
const QHash<QString, std::function<void(Walk&)>> preparations = {
    {QStringLiteral("DGen"), [](Walk&) { state().ModeConcurs = QStringLiteral("MODIF"); }},
    // The grid printout lists the open log window's grid.
    {QStringLiteral("QueImpre"), [](Walk& w) {
         w.main->showWindow(QStringLiteral("LogQSOs"));
         settle();  // the log names its columns in the language once it has set itself up
     }},
    // Opened from the log on a QSO, the calculator holds both locators; an
    // empty box keeps the focus until one is typed.
    {QStringLiteral("Rumbo"), [](Walk&) { prepareBearing({QStringLiteral("JN11AB"), QStringLiteral("IN80AA")}); }},
};

// Windows opened from inside other windows: how to open one, by its name.
const QHash<QString, std::function<QWidget*(Walk&)>> innerWindows = {};

// The export chooser's button `key`, pressed: its dialog runs until closed.
std::function<void(Walk&)> exportDialog(const char* key)
{
    return [key](Walk& walk) {
        QWidget* chooser = walk.main->showWindow(QStringLiteral("Export"));
        settle();
        MainWindow::button(chooser->findChild<QToolBar*>(QStringLiteral("Toolbar1")), QString::fromLatin1(key))
            ->trigger();
    };
}

// Dialogs opened from inside other windows: how to open one, by its name.
const QHash<QString, std::function<void(Walk&)>> innerDialogs = {
    {QStringLiteral("Export2"), exportDialog("REG1TEST")},
    {QStringLiteral("ExportASCII"), exportDialog("ASCII")},
    {QStringLiteral("ExportCabrilloURE"), exportDialog("URELOC")},
};

class WindowWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setRegistrationsOnly(true);
        char name[] = "kestrelog";
        char* argv[] = {name, nullptr};
        kestrelogMain(1, argv);
        setRegistrationsOnly(false);
        QIcon::setFallbackThemeName(QStringLiteral("Tango"));
    }
    QHash<QString, QString> spanish;
};

// The walk in parts a test each, so that they run side by side: the frame
// with the dialogs opened from inside windows, and the windows and dialogs
// the program registers by the first letter of their names. A part walks
// its windows in Spanish, then in Catalan against the Spanish texts.
struct WalkPart {
    bool frame = false;
    // Registered windows and dialogs whose names begin with a letter from
    // `from` to `to`, in any case; `to` 0 for the rest of the alphabet and
    // names that begin with no letter of it.
    char16_t from = 0, to = 0;

    bool holds(const QString& name) const
    {
        if (frame)
            return false;
        const char16_t first = name.isEmpty() ? 0 : name.at(0).toUpper().unicode();
        if (to == 0)
            return first >= from || first < u'A';
        return first >= from && first <= to;
    }
};

void walkInBothLanguages(const WalkPart& part, QHash<QString, QString>& spanish)
{
    ASSERT_FALSE(MainWindow::windowNames().isEmpty());
    for (int language : {0, 1}) {
        SCOPED_TRACE(kLanguage[language].toStdString());
        Walk walk(language, &spanish);
        if (part.frame) {
            walk.noMessages(QStringLiteral("Menu"));
            walk.checkCaptions(walk.main.get(), QStringLiteral("Menu"));
            walk.checkFit(walk.main.get(), QStringLiteral("Menu"), QStringLiteral("designed"));
            walk.checkTabReach(walk.main.get(), QStringLiteral("Menu"));  // Esc leaves no main window
        }

        for (const QString& name : MainWindow::windowNames()) {
            if (!part.holds(name))
                continue;
            walk.resetState();
            if (const auto prepare = preparations.constFind(name); prepare != preparations.constEnd())
                (*prepare)(walk);
            QWidget* w = walk.main->showWindow(name);
            walk.noMessages(name);
            if (!w) {
                walk.failures << name + QStringLiteral(" did not open");
                continue;
            }
            const QString form = w->objectName();
            const QPointer<QWidget> alive(w);
            walk.look(w, form);
            walk.checkEscape(w, form);
            MainWindow::closeChild(alive);
            settle();
            walk.messages.shown.clear();  // closing may ask
            state().ModeConcurs = QStringLiteral("FINAL");
        }

        for (const QString& name : dialogNames()) {
            if (!part.holds(name))
                continue;
            walk.resetState();
            if (const auto prepare = preparations.constFind(name); prepare != preparations.constEnd())
                (*prepare)(walk);
            walk.lookAtDialog(name, [&] { runDialog(name, walk.main.get()); });
        }

        for (auto it = innerDialogs.constBegin(); part.frame && it != innerDialogs.constEnd(); ++it) {
            walk.resetState();
            walk.lookAtDialog(it.key(), [&] { it.value()(walk); });
            walk.main->mdiArea()->closeAllSubWindows();
            settle();
            walk.messages.shown.clear();  // closing may ask
        }

        for (auto it = innerWindows.constBegin(); part.frame && it != innerWindows.constEnd(); ++it) {
            QWidget* w = it.value()(walk);
            if (!w) {
                walk.failures << it.key() + QStringLiteral(" did not open");
                continue;
            }
            const QString form = w->objectName();
            const QPointer<QWidget> alive(w);
            walk.look(w, form);
            walk.checkEscape(w, form);
            MainWindow::closeChild(alive);
            settle();
        }

        walk.failures.removeDuplicates();
        for (const QString& f : walk.failures)
            ADD_FAILURE() << f.toStdString();
    }
}

TEST_F(WindowWalk, TheFrameAndTheDialogsOpenedFromWindowsInBothLanguages)
{
    walkInBothLanguages({.frame = true}, spanish);
}

TEST_F(WindowWalk, WindowsFromAToCInBothLanguages)
{
    walkInBothLanguages({.from = u'A', .to = u'C'}, spanish);
}

TEST_F(WindowWalk, WindowsFromDToLInBothLanguages)
{
    walkInBothLanguages({.from = u'D', .to = u'L'}, spanish);
}

TEST_F(WindowWalk, WindowsFromMToRInBothLanguages)
{
    walkInBothLanguages({.from = u'M', .to = u'R'}, spanish);
}

// Names beginning with a later letter, or with no letter at all.
TEST_F(WindowWalk, WindowsFromSOnInBothLanguages)
{
    walkInBothLanguages({.from = u'S'}, spanish);
}

// A window that lists things under sort buttons opens on its list, a row
// current, so Enter takes that row rather than sorting the list again; in
// the contest selector it opens the contest.
TEST_F(WindowWalk, ListsUnderSortButtonsHaveTheFocusOnOpening)
{
    Walk walk(0, &spanish);
    const struct {
        const char* window;
        const char* list;
    } windows[] = {
        {"SelContest", "List1"}, {"BorraContest", "List1"}, {"SelCompara", "List1"},
        {"SelCorrector", "List1"},
    };
    for (const auto& row : windows) {
        SCOPED_TRACE(row.window);
        walk.resetState();
        QWidget* w = walk.main->showWindow(QString::fromLatin1(row.window));
        ASSERT_NE(w, nullptr);
        settle();
        auto* list = w->findChild<QAbstractItemView*>(QString::fromLatin1(row.list));
        ASSERT_NE(list, nullptr);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus, list) << (focus ? focus->metaObject()->className() : "nothing") << " "
                               << (focus ? focus->objectName().toStdString() : std::string());
        EXPECT_TRUE(list->currentIndex().isValid());
        // Nothing is chosen until the operator chooses.
        EXPECT_FALSE(list->selectionModel()->hasSelection());
        auto* command3 = w->findChild<QPushButton*>(QStringLiteral("Command3"));
        ASSERT_NE(command3, nullptr);
        EXPECT_FALSE(command3->isEnabled());
        MainWindow::closeChild(w);
        settle();
        walk.messages.shown.clear();
    }

    QWidget* selector = walk.main->showWindow(QStringLiteral("SelContest"));
    ASSERT_NE(selector, nullptr);
    settle();
    const int first = selector->findChild<QListWidget*>(QStringLiteral("List1"))->item(0)->data(Qt::UserRole).toInt();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    QWidget* wizard = walk.main->openWindow(QStringLiteral("DGen"));
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(state().ConcursActual, first);
    state().ModeConcurs = QStringLiteral("FINAL");
    MainWindow::closeChild(wizard);
    settle();
    walk.messages.shown.clear();
}

// Ctrl+Tab and Ctrl+Shift+Tab turn the pages of a tabbed window wherever
// the focus is in it, but leave a grid; there Ctrl+PageDown and Ctrl+PageUp
// turn them.
TEST_F(WindowWalk, CtrlTabTurnsThePagesOfTabbedWindows)
{
    Walk walk(0, &spanish);
    struct Case {
        const char* window;
        const char* focus;  // the control the keys go to; none: where the window opens
        int key;
        Qt::KeyboardModifiers mods;
        int page;  // after the key; -1 the last
        bool inGrid;  // the focus stays in the grid
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const std::vector<Case> cases = {
        {"Estadis", nullptr, Qt::Key_Tab, ctrl, 1, false},
        {"Estadis", nullptr, Qt::Key_Backtab, ctrlShift, -1, false},
        {"Estadis", "List1", Qt::Key_Tab, ctrl, 1, false},
        {"Estadis", "DBGrid1", Qt::Key_Tab, ctrl, 0, false},
        {"Estadis", "DBGrid1", Qt::Key_PageDown, ctrl, 1, false},
        {"Estadis", "DBGrid1", Qt::Key_PageUp, ctrl, -1, false},
        {"Compara", nullptr, Qt::Key_Tab, ctrl, 1, false},
        {"Compara", nullptr, Qt::Key_Backtab, ctrlShift, -1, false},
        {"LogQSOs", "DBGrid1", Qt::Key_PageDown, ctrl, 1, true},
        {"LogQSOs", "Text3", Qt::Key_Tab, ctrl, 1, false},
    };
    const auto check = [](QWidget* w, const Case& c) {
        auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
        ASSERT_NE(tabs, nullptr);
        w->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
        if (c.focus) {
            auto* to = w->findChild<QWidget*>(QString::fromLatin1(c.focus));
            ASSERT_NE(to, nullptr);
            to->setFocus(Qt::TabFocusReason);
        }
        // The key comes once the window has taken the focus and what that
        // set going is over, as it would from an operator's hand.
        ASSERT_TRUE(test::waitFor([&] { return w->isAncestorOf(QApplication::focusWidget()); }));
        settle();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        ASSERT_TRUE(w->isAncestorOf(focus));
        QTest::keyClick(focus, static_cast<Qt::Key>(c.key), c.mods);
        settle();
        EXPECT_EQ(tabs->currentIndex(), c.page < 0 ? tabs->count() + c.page : c.page);
        if (c.focus && w->findChild<QAbstractItemView*>(QString::fromLatin1(c.focus))) {
            EXPECT_EQ(w->findChild<QWidget*>(QString::fromLatin1(c.focus))->isAncestorOf(QApplication::focusWidget())
                          || QApplication::focusWidget() == w->findChild<QWidget*>(QString::fromLatin1(c.focus)),
                      c.inGrid);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + (c.focus ? c.focus : "opening focus") + " "
                     + QKeySequence(c.key | c.mods).toString().toStdString());
        walk.resetState();
        const QString name = QString::fromLatin1(c.window);
        if (name == QStringLiteral("Estadis")) {
            bool seen = false;
            // Looked at from inside its own loop, once it is up.
            std::function<void(int)> whenShown = [&](int tries) {
                QWidget* d = QApplication::activeModalWidget();
                if (!d) {
                    if (tries > 0)
                        QTimer::singleShot(10, [&, tries] { whenShown(tries - 1); });
                    return;
                }
                seen = true;
                check(d, c);
                d->close();
            };
            QTimer::singleShot(0, [&] { whenShown(2000); });
            runDialog(name, walk.main.get());
            EXPECT_TRUE(seen);
        } else {
            QWidget* w = walk.main->showWindow(name);
            ASSERT_NE(w, nullptr);
            settle();
            check(w, c);
            MainWindow::closeChild(w);
        }
        settle();
        walk.messages.shown.clear();
        state().ModeConcurs = QStringLiteral("FINAL");
    }
}

}  // namespace
}  // namespace kx
