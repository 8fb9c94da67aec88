#include "RealKeys.h"
#include <cstdio>

#include "log/KeyPath.h"
#include "log/LogEntry.h"
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "BurstTyping.h"
#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "schema/Recordset.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/CrashRecovery.h"
#include "shell/MainCommands.h"
#include "shell/Translation.h"
#include "station/NetworkConnection.h"
#include "support/ChildProcess.h"
#include "support/FailingDisk.h"
#include "support/HangReport.h"
#include "support/Rows.h"
#include "contest/ContestSelectorWindow.h"
#include "contest/NewContestWindow.h"
#include "results/ContestHub.h"
#include "results/MapDrawing.h"
#include "results/MapWindow.h"
#include "results/ResultsWindows.h"
#include "tools/BearingWindow.h"
#include "tools/ClockOffsetWindow.h"

#include <QAbstractNativeEventFilter>
#include <qpa/qplatformnativeinterface.h>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>
#include <sqlite3.h>
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace kx::test {

namespace {

const char* const kFolder = "KX_REALKEYS_FOLDER";
const char* const kContest = "KX_REALKEYS_CONTEST";
const char* const kLists = "KX_REALKEYS_LISTS";
const char* const kQuick = "KX_REALKEYS_QUICK";
const char* const kOpen = "KX_REALKEYS_OPEN";
const char* const kWithLog = "KX_REALKEYS_LOG";
const char* const kRecovering = "KX_REALKEYS_RECOVERING";
const char* const kName = "KX_REALKEYS_NAME";  // the network name of a station beside others

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Whether what was said holds a whole line that begins with `start`.
std::function<bool(const QByteArray&)> wholeLine(const char* start)
{
    return [start](const QByteArray& said) {
        const qsizetype at = said.indexOf(start);
        return at >= 0 && said.indexOf('\n', at) >= 0;
    };
}

// The name of the top-level widget of the X window `id` (its class for one
// without a name); "" for none of ours.
QString windowNamed(xcb_window_t id)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowHandle() && w->windowHandle()->handle() && xcb_window_t(w->winId()) == id)
            return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    return {};
}

// Where the X server sends the keys now, and the window the window manager
// calls active: "" when it is no window of ours.
std::pair<QString, QString> serverFocus()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const QString keys = focus ? windowNamed(focus->focus) : QString();
    free(focus);
    static const QByteArray name("_NET_ACTIVE_WINDOW");
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), nullptr);
    QString active;
    if (atom && atom->atom != XCB_ATOM_NONE) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        if (p && xcb_get_property_value_length(p) == 4)
            active = windowNamed(*static_cast<xcb_window_t*>(xcb_get_property_value(p)));
        free(p);
    }
    free(atom);
    return {keys, active};
}

// The first widget of that name shown, in the window up front first.
QWidget* shownWidget(const QString& name)
{
    QWidgetList tops{QApplication::activeModalWidget(), QApplication::activeWindow()};
    tops += QApplication::topLevelWidgets();
    for (QWidget* top : std::as_const(tops)) {
        if (!top || !top->isVisible())
            continue;
        for (QWidget* w : top->findChildren<QWidget*>(name))
            if (w->isVisible())
                return w;
    }
    return nullptr;
}

// The text of the grid's cell editor open, if any.
QString cellText(const LogWindow* log)
{
    if (!log)
        return {};
    for (const auto* e : log->grid()->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            return e->text();
    return {};
}

// The child window of the frame that holds `w` by name, "Menu" for the
// frame's own controls (its toolbars), "" for none.
QString windowHolding(const QWidget* w)
{
    if (!w)
        return {};
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (qobject_cast<const QMdiSubWindow*>(p->parentWidget()))
            return p->objectName();
    return w->window()->objectName();
}

// The field of the grid's current column.
QString currentField(const LogWindow* log)
{
    if (!log)
        return {};
    const int column = log->grid()->currentIndex().column();
    return column >= 0 ? log->qsos()->column(column).dataField : QString();
}

// The page shown in the log's lower panel.
QString lowerPanel(const LogWindow* log)
{
    const auto* tabs = log ? log->findChild<QTabWidget*>(QStringLiteral("SSTab1")) : nullptr;
    return tabs ? tabs->tabText(tabs->currentIndex()) : QString();
}

// The keys of the map toolbar pressed while it shows.
QString mapKeysPressed(const MainWindow& main)
{
    QStringList on;
    if (main.mapToolBar()->isVisible())
        for (const QAction* a : main.mapToolBar()->actions())
            if (a->isChecked())
                on << a->objectName();
    return on.join(u' ');
}

// The squares of the QSOs stored (in every list) that the open map marks
// worked: a red box on the Europe map.
QString squaresMarked(MainWindow& main)
{
    const auto* map = qobject_cast<const MapWindow*>(main.openWindow(MapWindow::Name));
    if (!map)
        return {};
    QStringList marked;
    const QImage& picture = map->image();
    for (Cursor c = Database::open(QStringLiteral("Contest.mdb"))
                        .cursor(QStringLiteral("SELECT DISTINCT [GRID] FROM [QSO] WHERE [GRID] > '' ORDER BY [GRID]"));
         c.next();) {
        const std::optional<QPoint> at = mapdrawing::europeSquare(c.text(0));
        const QPoint corner = at.value_or(QPoint(-1, -1));
        const QPoint centre = corner + QPoint(10, 5);
        if (picture.valid(corner) && picture.valid(centre) && picture.pixel(corner) == qRgb(255, 0, 0)
            && picture.pixel(centre) == qRgb(255, 0, 0))
            marked << c.text(0);
    }
    return marked.join(u' ');
}

// The steady clock of this machine, in ms: the same in every process.
qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The X server's time now, as it stamps keys; 0 off X.
unsigned long serverTime(const QWidget* w)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native || QGuiApplication::platformName() != QLatin1String("xcb"))
        return 0;
    return ulong(quintptr(native->nativeResourceForScreen("gettimestamp", w->screen())));
}

// Tells every message box as it shows, with the time (this machine's and
// the X server's), and as it goes.
class BoxWatch : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                say(event->type() == QEvent::Hide ? QStringLiteral("SHUT %1").arg(monotonicMs())
                                                  : QStringLiteral("BOX %1 %2\t%3")
                                                        .arg(QString::number(monotonicMs()),
                                                             QString::number(serverTime(box)), box->text().simplified()));
        return false;
    }
};

// Runs `then` once every key the server took before ask() has reached the
// window: a message the station sends itself through the server comes back
// behind those keys, and is answered once Qt has handed them on.
class KeysThrough : public QAbstractNativeEventFilter {
public:
    KeysThrough(QWidget& window, std::function<void()> then) : window_(window), then_(std::move(then))
    {
        xcb_connection_t* c = connection();
        const QByteArray name = QByteArrayLiteral("KX_KEYS_THROUGH");
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
        atom_ = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        qApp->installNativeEventFilter(this);
    }
    ~KeysThrough() override { qApp->removeNativeEventFilter(this); }

    void ask()
    {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = xcb_window_t(window_.winId());
        e.type = atom_;
        xcb_connection_t* c = connection();
        // No mask: it goes to the client that made the window, this one.
        xcb_send_event(c, 0, e.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        xcb_flush(c);
    }

    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override
    {
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE
            || reinterpret_cast<const xcb_client_message_event_t*>(e)->type != atom_)
            return false;
        QTimer::singleShot(0, &window_, [this] { answerOnceHandedOn(); });
        return true;
    }

private:
    static xcb_connection_t* connection()
    {
        return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    }
    void answerOnceHandedOn()
    {
        // The keys before the message may still wait in Qt's own queue.
        if (QWindowSystemInterface::windowSystemEventsQueued() > 0)
            QTimer::singleShot(0, &window_, [this] { answerOnceHandedOn(); });
        else
            then_();
    }

    QWidget& window_;
    std::function<void()> then_;
    xcb_atom_t atom_ = XCB_ATOM_NONE;
};

}  // namespace

// The station: started by RealKeysStation::start() on the X server.
KX_CHILD(::testing::Test, RealKeysStation)
{
    const QString where = qEnvironmentVariable(kFolder);
    if (where.isEmpty())
        GTEST_SKIP() << "runs only as the station of the real-key tests";
    // Under every file the station opens: the disk fills on "full".
    FailingDisk disk;
    Database::closeAll();
    ProgramFolder::setPath(where);
    setMessageSink(nullptr);
    loadQtTranslations(0);
    ProgramState& s = state();
    s.UsuariXarxa = qEnvironmentVariableIsEmpty(kName) ? QStringLiteral("Local") : qEnvironmentVariable(kName);
    s.ModeVista.clear();
    s.Idioma = 0;
    s.LlistaRecuperada = 0;
    s.ModeTACLog = false;
    s.ModeConcurs = QStringLiteral("MODIF");
    s.ConcursActual = qEnvironmentVariableIntValue(kContest);
    const QStringList lists = qEnvironmentVariable(kLists).split(u';');
    s.LlistaActual = lists.first().section(u'=', 0, 0).toInt();

    BoxWatch boxes;
    qApp->installEventFilter(&boxes);
    MainWindow main;
    main.move(0, 0);
    main.resize(1180, 860);
    main.show();
    main.activateWindow();
    // A loaded server or window manager can drop the first activation; asked
    // again every few seconds, the station comes up instead of waiting out
    // the whole cap, and says so where the test's output shows it.
    QElapsedTimer waited;
    waited.start();
    while (!QTest::qWaitForWindowActive(&main, 3000)) {
        ASSERT_LT(waited.elapsed(), test::kComingUpCapMs) << "the station's window never became active";
        std::fprintf(stderr, "station: window not active after %lld ms, activating it again\n",
                     static_cast<long long>(waited.elapsed()));
        main.raise();
        main.activateWindow();
    }
    // As the program starts: the folder's background picture, where it has one.
    if (ProgramFolder::exists(QStringLiteral("KXFondo.jpg")))
        main.showBackgroundPicture(ProgramFolder::file(QStringLiteral("KXFondo.jpg")));
    for (const QString& l : lists)
        main.logChooser()->addItem(l.section(u'=', 1), l.section(u'=', 0, 0).toInt());
    registerLogWindow();
    registerBearingWindow();
    registerClockOffsetWindow();
    registerResultsWindows();
    registerContestWindows();
    registerNewContestWindow();
    registerContestHub();
    // Beside other stations it reads their QSOs in as they come.
    if (!qEnvironmentVariableIsEmpty(kName))
        registerNetwork();
    for (const QString& window : qEnvironmentVariable(kOpen).split(u';', Qt::SkipEmptyParts))
        ASSERT_NE(main.showWindow(window), nullptr) << window.toStdString();
    LogWindow* log = nullptr;
    const bool recovering = qEnvironmentVariableIntValue(kRecovering) != 0;
    if (recovering) {
        // As the program starts: the lists read, the recovery offered and
        // taken; the hub it opens opens the log by itself.
        Recordset lists = Database::open(QStringLiteral("Contest.mdb")).table(QStringLiteral("Llistes"));
        lists.setIndex(QStringLiteral("PrimaryKey"));
        main.lists() = lists;
        RecordingMessageSink asked;
        asked.answers << MsgAnswer::Yes;
        offerCrashRecovery(main);
        for (const RecordingMessageSink::Shown& m : asked.shown)
            say(QStringLiteral("ASKED ") + QString(m.box.text).replace(u'\n', u'|'));
        QElapsedTimer opening;
        opening.start();
        while (!(log = qobject_cast<LogWindow*>(main.openWindow(LogWindow::Name))) || !log->ready()) {
            ASSERT_LT(opening.elapsed(), 60000) << "the recovery opened no log";
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    } else if (qEnvironmentVariableIntValue(kWithLog)) {
        log = qobject_cast<LogWindow*>(main.showWindow(LogWindow::Name));
        ASSERT_NE(log, nullptr);
        log->finishOpening();
    }
    if (!log || recovering) {
    } else if (qEnvironmentVariableIntValue(kQuick)) {
        MainWindow::button(main.logToolBar(), QStringLiteral("TACLOG"))->trigger();
    } else {
        // In the grid the operator starts on the new-QSO line's time.
        const QsoGridModel* qsos = log->qsos();
        log->grid()->setFocus();
        log->grid()->setCurrentIndex(qsos->index(qsos->count(), qsos->columnOf(QStringLiteral("HORA"))));
    }
    auto* text3 = log ? log->findChild<QLineEdit*>(QStringLiteral("Text3")) : nullptr;
    ASSERT_TRUE(!log || text3);

    // What the operator sees, once the keys typed so far have come in.
    KeysThrough through(main, [&] {
        // The log window may have closed, or never opened.
        if (log && !main.openWindow(LogWindow::Name))
            log = nullptr;
        const LogEntry* entry = log ? LogEntry::of(*log) : nullptr;
        const QsoGridModel* qsos = log ? log->qsos() : nullptr;
        const int row = log ? log->grid()->currentIndex().row() : -1;
        QWidget* modal = QApplication::activeModalWidget();
        auto* box = qobject_cast<QMessageBox*>(modal);
        QWidget* focus = QApplication::focusWidget();
        const QMdiSubWindow* sub = main.mdiArea()->activeSubWindow();
        const auto [keysTo, managerActive] = serverFocus();
        // A widget without a name goes by its action's, or its class.
        const auto nameOf = [](const QWidget* w) {
            if (!w)
                return QString();
            if (!w->objectName().isEmpty())
                return w->objectName();
            if (const auto* tool = qobject_cast<const QToolButton*>(w); tool && tool->defaultAction())
                return tool->defaultAction()->objectName();
            return QString::fromLatin1(w->metaObject()->className());
        };
        say(QStringList{QStringLiteral("STATE"),
                        QStringLiteral("caught=%1").arg(!entry || entry->keys()->caughtUp() ? 1 : 0),
                        QStringLiteral("box=") + (box ? box->text().simplified() : QString()),
                        QStringLiteral("held=%1").arg(entry ? entry->keys()->boxesTypedAt() : 0),
                        QStringLiteral("waiting=%1").arg(entry ? entry->keys()->keysWaitingForLines() : 0),
                        QStringLiteral("new=%1").arg(log && log->label(25)->isVisible() ? 1 : 0),
                        QStringLiteral("focus=") + nameOf(focus),
                        QStringLiteral("row=") + (row >= 0 ? qsos->text(row, QStringLiteral("INDICATIU")) : QString()),
                        QStringLiteral("line=") + (text3 && log ? text3->text() : QString()),
                        QStringLiteral("cell=") + cellText(log),
                        QStringLiteral("active=") + nameOf(QApplication::activeWindow()),
                        QStringLiteral("modal=") + nameOf(modal),
                        QStringLiteral("sub=") + nameOf(sub ? sub->widget() : nullptr),
                        QStringLiteral("xfocus=") + keysTo,
                        QStringLiteral("wm=") + managerActive,
                        QStringLiteral("holder=") + windowHolding(focus),
                        QStringLiteral("column=") + currentField(log),
                        QStringLiteral("panel=") + lowerPanel(log),
                        QStringLiteral("mapkeys=") + mapKeysPressed(main),
                        QStringLiteral("marked=") + squaresMarked(main),
                        QStringLiteral("picture=%1").arg(main.background()->isVisible() ? 1 : 0)}
                .join(u'\t'));
    });
    QEventLoop loop;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &loop, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            loop.quit();
            return;
        }
        pending.append(buffer, n);
        while (pending.contains('\n')) {
            const QByteArray command = pending.left(pending.indexOf('\n'));
            pending.remove(0, command.size() + 1);
            if (command == "quit") {
                loop.quit();
                return;
            }
            if (command == "full" || command == "room") {
                if (command == "full")
                    disk.fail(SQLITE_FULL);
                else
                    disk.heal();
                say(QStringLiteral("DISK"));
                continue;
            }
            if (command == "gone") {
                // A window on Qt's own connection that Qt never knew: it
                // stands for a box's window Qt has already let go.
                auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
                xcb_connection_t* c = x11->connection();
                const xcb_window_t gone = xcb_generate_id(c);
                xcb_create_window(c, XCB_COPY_FROM_PARENT, gone, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root,
                                  0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
                // Made before the keyboard's connection names it: a round trip.
                free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                say(QStringLiteral("GONE %1").arg(gone));
                continue;
            }
            if (command.startsWith("focus ")) {
                // As Tab would: a box's text chosen, to be typed over.
                if (QWidget* w = shownWidget(QString::fromUtf8(command.mid(6))))
                    w->setFocus(Qt::TabFocusReason);
                continue;
            }
            if (command.startsWith("hub ")) {
                // A key of the contest hub's toolbar, as a click presses it.
                if (auto* hub = qobject_cast<ContestHub*>(main.openWindow(ContestHubName)))
                    if (QAction* a = hub->button(QString::fromUtf8(command.mid(4))))
                        a->trigger();
                continue;
            }
            if (command == "shown") {
                QStringList rows;
                if (log)
                    for (int r = 0; r < log->qsos()->count(); ++r)
                        rows << QStringList{log->qsos()->text(r, QStringLiteral("INDICATIU")),
                                            log->qsos()->text(r, QStringLiteral("CONTROL ENVIAT")),
                                            log->qsos()->text(r, QStringLiteral("NUM QSO"))}
                                    .join(u'|');
                say(QStringLiteral("TEXT ") + rows.join(u'\t'));
                continue;
            }
            if (command.startsWith("where ")) {
                // Where on the screen the operator clicks: the middle of the
                // widget of that name, or of an entry of its list, shown.
                const QStringList asked = QString::fromUtf8(command.mid(6)).split(u' ');
                QString at;
                if (const QWidget* w = shownWidget(asked.value(0)); w && asked.size() == 1) {
                    const QPoint c = w->mapToGlobal(w->rect().center());
                    at = QStringLiteral("%1 %2").arg(c.x()).arg(c.y());
                } else if (const auto* combo = qobject_cast<const QComboBox*>(w); combo && combo->view()->isVisible()) {
                    const QAbstractItemView* list = combo->view();
                    const QRect entry = list->visualRect(combo->model()->index(asked.value(1).toInt(), 0));
                    if (entry.isValid() && list->viewport()->rect().contains(entry.center())) {
                        const QPoint c = list->viewport()->mapToGlobal(entry.center());
                        at = QStringLiteral("%1 %2").arg(c.x()).arg(c.y());
                    }
                }
                say(QStringLiteral("TEXT ") + at);
                continue;
            }
            if (command.startsWith("text ")) {
                const QWidget* w = shownWidget(QString::fromUtf8(command.mid(5)));
                QString text;
                if (const auto* label = qobject_cast<const QLabel*>(w))
                    text = label->text();
                else if (const auto* edit = qobject_cast<const QLineEdit*>(w))
                    text = edit->text();
                say(QStringLiteral("TEXT ") + text);
                continue;
            }
            through.ask();
        }
    });
    // Ready once the keyboard's keys reach the window.
    QTimer ready;
    ready.setInterval(20);
    QObject::connect(&ready, &QTimer::timeout, &loop, [&] {
        if (QGuiApplication::focusWindow() == main.windowHandle() && QApplication::focusWidget()) {
            ready.stop();
            say(QStringLiteral("READY"));
        }
    });
    ready.start();
    loop.exec();
    qApp->removeEventFilter(&boxes);
    if (log)
        main.closeWindow(LogWindow::Name);
}

RealKeysStation::RealKeysStation()
{
    vhf = contest.list(List().band(144).title("EA4TST 144").set("INDICATIU", "EA4TST"));
    uhf = contest.list(List().band(432).title("EA4TST 432").set("INDICATIU", "EA4TST"));
    for (const auto& [l, call] : {std::pair{vhf, "EA3AAA"}, {vhf, "EA3BBB"}, {uhf, "DL1ABC"}, {uhf, "DL1ABD"}})
        contest.qso(l, Qso().call(call).received("001").locator("JN11AA").at("2026-07-04", "15:00:00"));
    QImage map(774, 508, QImage::Format_RGB32);
    map.fill(Qt::white);
    for (const char* picture : {"QTHS.GIF", "EUROPA.gif"})
        map.save(folder.file(QString::fromLatin1(picture)), "PNG");
}

RealKeysStation::~RealKeysStation()
{
    // A pause the machine made shows beside the test's own pauses.
    if (::testing::Test::HasFailure()) {
        if (keyboard_)
            gaps_ += keyboard_->gaps();
        for (const QString& gap : std::as_const(gaps_))
            std::fprintf(stderr, "key gap %s\n", qPrintable(gap));
        if (keyboard_)
            std::fprintf(stderr, "keys by X time %s\n", qPrintable(keyTrace()));
    }
    if (holder_) {
        holder_->kill();
        holder_->waitForFinished(5000);
    }
    if (station_.state() != QProcess::NotRunning) {
        station_.write("quit\n");
        if (!station_.waitForFinished(10000)) {
            station_.kill();
            station_.waitForFinished(5000);
        }
    }
}

QString RealKeysStation::keyTrace() const
{
    // Each key with the ms the server took since the key before ("·" an
    // answer of his), each box where it showed: "1314⏎(+15) [BOX …]".
    QString out;
    qsizetype box = 0;
    unsigned long before = 0;
    for (const XKeyboard::Stamp& k : keyboard_->stamps()) {
        for (; box < shown_.size() && shown_.at(box).shownAtX != 0
               && TypedJournal::msAfter(k.at, shown_.at(box).shownAtX) >= 0;
             ++box)
            out += QStringLiteral(" [%1 @%2]").arg(shown_.at(box).text.left(24)).arg(shown_.at(box).shownAtX);
        const qint32 gap = before == 0 ? 0 : TypedJournal::msAfter(k.at, before);
        out += (k.answer ? QStringLiteral("·") : QString()) + k.key;
        if (gap > 25 || gap <= 1 || k.answer)
            out += QStringLiteral("(+%1)").arg(gap);
        before = k.at;
    }
    return out;
}

qsizetype RealKeysStation::keysTyped() const
{
    return keyboard_ ? keyboard_->stamps().size() : 0;
}

QString RealKeysStation::heldUp(qsizetype from, qsizetype to) const
{
    const QList<XKeyboard::Stamp>& keys = keyboard_->stamps();
    for (qsizetype i = from + 1; i < std::min(to, keys.size()); ++i) {
        const qint32 gap = TypedJournal::msAfter(keys.at(i).at, keys.at(i - 1).at);
        if (!TypedJournal::rightAfter(keys.at(i).at, keys.at(i - 1).at))
            return QStringLiteral("%1 taken %2 ms after %3").arg(keys.at(i).key).arg(gap).arg(keys.at(i - 1).key);
    }
    return {};
}

QString RealKeysStation::heldUpInABurst(qsizetype from)
{
    read();
    const QList<XKeyboard::Stamp>& keys = keyboard_->stamps();
    for (qsizetype i = from + 1; i < keys.size(); ++i) {
        const XKeyboard::Stamp& key = keys.at(i);
        const unsigned long before = keys.at(i - 1).at;
        // Handed over together, keys read as typed right behind the one
        // before them, however late. Held up before it was sent, or by the
        // server as it took it, within a call.
        const bool late = key.lateMs >= TypedJournal::kThroughMs
                          || (!key.first && TypedJournal::msAfter(key.at, before) >= TypedJournal::kThroughMs);
        if (!late || TypedJournal::handedTogether(key.at, before))
            continue;
        for (const ShownBox& box : std::as_const(shown_)) {
            if (box.shownAtX == 0 || TypedJournal::msAfter(key.at, box.shownAtX) < 0
                || TypedJournal::msAfter(before, box.shownAtX) >= box.readMs + kLookUpMs)
                continue;
            // The wait made a look-up, or fell across the time the box
            // could be read: the keys after it read as typed seeing it.
            const bool lookUp = !TypedJournal::rightAfter(key.at, before);
            const bool madeRead = TypedJournal::blind(TypedJournal::sight(before, box.shownAtX))
                                  && TypedJournal::sight(key.at, box.shownAtX) == TypedJournal::Sight::Read;
            if (!lookUp && !madeRead)
                continue;
            return QStringLiteral("%1 taken %2 ms after %3, %4 ms after \"%5\" showed")
                .arg(key.key)
                .arg(TypedJournal::msAfter(key.at, before))
                .arg(keys.at(i - 1).key)
                .arg(TypedJournal::msAfter(key.at, box.shownAtX))
                .arg(box.text.left(30));
        }
    }
    return {};
}

QString RealKeysStation::heldUpAtABox(qsizetype from, int msPerKey)
{
    read();
    const QList<XKeyboard::Stamp>& keys = keyboard_->stamps();
    for (qsizetype i = from + 1; i < keys.size(); ++i) {
        const XKeyboard::Stamp& key = keys.at(i);
        const unsigned long before = keys.at(i - 1).at;
        const qint32 gap = TypedJournal::msAfter(key.at, before);
        const bool lookUp = !TypedJournal::rightAfter(key.at, before);
        const bool late = gap >= msPerKey + TypedJournal::kThroughMs || key.lateMs >= TypedJournal::kThroughMs;
        const bool together = key.answer && TypedJournal::handedTogether(key.at, before);
        if (!late && !together)
            continue;
        // A box up as the key was taken, that he had not yet answered once
        // read as the wait began: the stamps tell him looking at it where
        // the wait is a look-up, or carried keys typed before he could read
        // it past the time he could.
        for (const ShownBox& box : std::as_const(shown_)) {
            if (box.shownAtX == 0 || TypedJournal::msAfter(key.at, box.shownAtX) < 0
                || TypedJournal::msAfter(before, box.shownAtX) >= box.readMs + kLookUpMs)
                continue;
            const bool madeRead = key.lateMs >= TypedJournal::kThroughMs
                                  && TypedJournal::sight(key.at - ulong(key.lateMs), box.shownAtX)
                                         != TypedJournal::Sight::Read
                                  && TypedJournal::sight(key.at, box.shownAtX) == TypedJournal::Sight::Read;
            if (!together && !lookUp && !madeRead)
                continue;
            return QStringLiteral("%1 taken %2 ms after %3, %4 ms after \"%5\" showed")
                .arg(key.answer ? QStringLiteral("his answer ") + key.key : QString(key.key))
                .arg(gap)
                .arg(keys.at(i - 1).key)
                .arg(TypedJournal::msAfter(key.at, box.shownAtX))
                .arg(box.text.left(30));
        }
    }
    return {};
}

std::optional<int> RealKeysStation::keyAfterBox(qsizetype at) const
{
    if (at >= keysTyped())
        return std::nullopt;
    const unsigned long keyAt = keyboard_->stamps().at(at).at;
    std::optional<int> after;
    for (const ShownBox& box : shown_)
        if (box.shownAtX != 0 && TypedJournal::msAfter(keyAt, box.shownAtX) >= 0)
            after = TypedJournal::msAfter(keyAt, box.shownAtX);
    return after;
}

XServer* RealKeysStation::server(bool managed, QString* why)
{
    const auto ready = [why](XServer& x) {
        if (why)
            *why = x.error();
        return x.running() ? &x : nullptr;
    };
    if (managed) {
        static XServer withManager(true);
        return ready(withManager);
    }
    static XServer bare;
    return ready(bare);
}

bool RealKeysStation::start(bool quickEntry, bool managed)
{
    XServer* x = server(managed, &failure);
    if (!x)
        return false;
    grid_ = !quickEntry;
    if (keyboard_)
        gaps_ += keyboard_->gaps();
    keyboard_ = std::make_unique<XKeyboard>(x->display());
    if (!keyboard_->connected()) {
        failure = QStringLiteral("no XTest on ") + x->display();
        return false;
    }
    // Off the log window, in the screen's far corner: keys must not depend
    // on the window under the pointer taking them when the focus reverts.
    keyboard_->pointTo(1365, 899);
    QProcessEnvironment env = x->environment();
    env.insert(QString::fromLatin1(kFolder), beside ? beside->folder : folder.path());
    env.insert(QString::fromLatin1(kContest), QString::number(beside ? beside->contest : contest.contest()));
    env.insert(QString::fromLatin1(kLists), beside ? QStringLiteral("%1=%2").arg(beside->list).arg(beside->name)
                                                   : QStringLiteral("%1=EA4TST 144;%2=EA4TST 432").arg(vhf).arg(uhf));
    env.insert(QString::fromLatin1(kName), beside ? beside->name : QString());
    env.insert(QString::fromLatin1(kQuick), quickEntry ? QStringLiteral("1") : QStringLiteral("0"));
    env.insert(QString::fromLatin1(kOpen), opening.join(u';'));
    env.insert(QString::fromLatin1(kWithLog), withLog ? QStringLiteral("1") : QStringLiteral("0"));
    env.insert(QString::fromLatin1(kRecovering), recovering ? QStringLiteral("1") : QStringLiteral("0"));
    station_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    test::startChild(station_, QStringLiteral("RealKeysStation"), env);
    if (!test::hear(station_, pending_, "READY\n", test::kComingUpCapMs)) {
        if (station_.state() != QProcess::NotRunning)
            tellWhatEveryProcessIsDoing(QStringLiteral("the station did not come up"));
        failure = QStringLiteral("the station did not come up: ") + QString::fromUtf8(pending_);
        return false;
    }
    const QByteArray before = pending_.left(pending_.indexOf("READY\n"));
    pending_.remove(0, pending_.indexOf("READY\n") + 6);
    recoveryQuestion.clear();
    // A box may show before the station tells it is ready (one raised by
    // what came back after a crash): it is one the operator saw.
    for (const QByteArray& line : before.split('\n')) {
        if (line.startsWith("ASKED "))
            recoveryQuestion = QString::fromUtf8(line.mid(6)).replace(u'|', u'\n');
        else if (line.startsWith("BOX "))
            boxes << QString::fromUtf8(line.mid(4)).section(u'\t', 1);
    }
    return true;
}

void RealKeysStation::fallBehind(bool behind)
{
    ::kill(pid_t(station_.processId()), behind ? SIGSTOP : SIGCONT);
}

void RealKeysStation::catchUpToABox()
{
    const unsigned long window = keyboard_->focus();
    fallBehind(false);
    QElapsedTimer waited;
    waited.start();
    // On its way to the box the focus may pass through none (0) or
    // PointerRoot (1).
    const auto moved = [&] {
        const unsigned long to = keyboard_->focus();
        return to != window && to > 1;
    };
    while (!moved() && waited.elapsed() < 10000)
        QThread::msleep(1);
    fallBehind(true);
    EXPECT_TRUE(moved()) << "no box took the keyboard";
}

void RealKeysStation::kill()
{
    station_.kill();
    station_.waitForFinished(10000);
    // Its boxes went with it: none is up to be answered once it starts again.
    const qint64 now = monotonicMs();
    for (ShownBox& box : shown_)
        if (!box.shut) {
            box.shut = true;
            box.shutAt = now;
        }
    pending_.clear();
    looks_.clear();
}

void RealKeysStation::holdLocks()
{
    holder_ = startLockHolder({.file = folder.file(QStringLiteral("Contest.mdb")),
                               .turns = {{Lock::Whole, 40}, {Lock::Read, 40, 70}},
                               .again = true,
                               .busyTimeoutMs = 10000});
}

void RealKeysStation::holdFile(int ms, bool typingOn)
{
    holder_ = startLockHolder({.file = folder.file(QStringLiteral("Contest.mdb")),
                               .turns = {{Lock::Whole, ms}},
                               .busyTimeoutMs = 10000,
                               .waitForLock = !typingOn});
}

void RealKeysStation::waitUntilFileHeld()
{
    QByteArray out;
    if (holder_) {
        EXPECT_TRUE(test::hear(*holder_, out, "LOCKED", test::kComingUpCapMs)) << out.toStdString();
    }
}

void RealKeysStation::holdWrites()
{
    holder_ = startLockHolder({.file = folder.file(QStringLiteral("Contest.mdb")), .turns = {{Lock::Write, kUntilLetGo}}});
}

void RealKeysStation::letGoOfFile()
{
    // One that held the file for a while only has let go of it already.
    if (holder_ && holder_->state() != QProcess::NotRunning && !holder_->waitForFinished(0))
        letGo(*holder_);
}

void RealKeysStation::waitForFileFree()
{
    if (holder_)
        holder_->waitForFinished(60000);
}

void RealKeysStation::fillDisk(bool full)
{
    read();
    station_.write(full ? "full\n" : "room\n");
    if (test::hear(station_, pending_, "DISK\n"))
        pending_.remove(pending_.indexOf("DISK\n"), 5);
}

void RealKeysStation::pressHubButton(const QString& key)
{
    station_.write("hub " + key.toUtf8() + "\n");
}

void RealKeysStation::type(const QString& script, int msPerKey)
{
    keyboard_->type(script, msPerKey);
}

bool RealKeysStation::typeTogether(const QString& keys, int withinMs)
{
    return keyboard_->typeTogether(keys, withinMs);
}

QString RealKeysStation::answerWhenMeant(const QString& box)
{
    if (box.startsWith(u'¿'))
        return QStringLiteral("ⓢ");
    return QStringLiteral("⏎");
}

void RealKeysStation::typeReacting(const QString& script, int msPerKey, const Answer& answer)
{
    // A box still up from keys typed before is read too.
    qsizetype next = 0;
    qint64 lastReturn = 0;
    keyboard_->type(script, msPerKey, [&] {
        // Called before each key of the script: the one before was just typed.
        if (next > 0 && next <= script.size() && script.at(next - 1) == u'⏎')
            lastReturn = monotonicMs();
        ++next;
        read();
        const qint64 now = monotonicMs();
        for (ShownBox& box : shown_) {
            // A box gone before he has read it, answered by keys typed
            // before, he never saw. A Return of the script his fingers typed
            // as he was reading it (one the program takes as typed once it
            // could be read) answered it, or it waits for him to look up.
            // The server's times tell which, as they tell the program; a
            // Return typed before he could read it is no answer, and he
            // answers the box still up.
            // In the grid every Enter that reaches a box that only tells
            // closes it, one typed blind too (it goes on to the cells): one
            // typed since it showed did, however late the station shows it
            // going.
            const bool tellsInGrid = grid_ && !box.text.startsWith(u'\u00bf');
            const bool answeredAlready =
                box.shownAtX != 0 && keyboard_->lastEnterAt() != 0
                    ? qint32(quint32(keyboard_->lastEnterAt()) - quint32(box.shownAtX))
                          >= (tellsInGrid ? 0 : kCountedReadMs)
                    : lastReturn >= box.shownAt + box.readMs - kReadMarginMs;
            const bool seen = !box.shut || box.shutAt >= box.shownAt + kReadMarginMs;
            const bool committed = answersEveryBoxSeen && seen && !box.text.startsWith(u'\u00bf')
                                   && now < box.shownAt + box.readMs + kReadMarginMs;
            if (box.answered || now < box.shownAt + box.readMs || (!committed && (box.shut || answeredAlready)))
                continue;
            box.answered = true;
            const QString keys = answer(box.text);
            if (!keys.isEmpty())
                return keys;
        }
        return QString();
    });
}

void RealKeysStation::lookUpAndSendWhatCameBack(int msPerKey, const Answer& answer, bool onTheNewQsoLine)
{
    QElapsedTimer looking;
    looking.start();
    // Each look comes after the keys typed so far are in: with no key
    // waiting, no box up, nothing held and the line empty twice running,
    // nothing is left to come back.
    int doneLooks = 0;
    while (doneLooks < 2 && looking.elapsed() < 90000) {
        const QMap<QString, QString> seen = look();
        ASSERT_FALSE(seen.isEmpty());
        const bool caught = seen.value("caught") == "1";
        if (!seen.value("box").isEmpty()) {
            doneLooks = 0;
            if (stillUpOnceRead(seen.value("box")))
                type(answer ? answer(seen.value("box")) : QStringLiteral("⏎"), msPerKey);
        } else if (caught && !seen.value("line").isEmpty()) {
            doneLooks = 0;
            // He reads the line before he sends it: a pause the program
            // takes for his look-up, so his Enter is typed seeing it, not
            // blind behind the keys typed before (a list switch waiting for
            // that line would take it along and wait for it for ever).
            QThread::msleep(kLookUpMs + kReadMarginMs);
            if (look().value("line") != seen.value("line"))
                continue;
            if (onTheNewQsoLine) {
                EXPECT_EQ(seen.value("new").toStdString(), "1") << "\"" << seen.value("line").toStdString()
                                                                << "\" stands on " << seen.value("row").toStdString();
            }
            type(QStringLiteral("⏎"), msPerKey);
        } else if (caught && !seen.value("cell").isEmpty()) {
            // In the grid: the keys that came back stand in their cell.
            doneLooks = 0;
            QThread::msleep(kReadingMs);
            type(QStringLiteral("⏎"), msPerKey);
        } else if (caught && seen.value("held") == "0" && seen.value("waiting") == "0") {
            ++doneLooks;
        } else {
            doneLooks = 0;
            QThread::msleep(20);  // sparing the station while it works
        }
    }
    EXPECT_TRUE(settle());
}

bool RealKeysStation::stillUpOnceRead(const QString& box)
{
    // He read it from when it showed: the box of that text shown last.
    read();
    const auto shown = std::find_if(shown_.rbegin(), shown_.rend(), [&box](const ShownBox& b) {
        return b.text == box;
    });
    if (shown != shown_.rend())
        untilShownFor(*shown, shown->readMs);
    else
        QThread::msleep(kReadingMs);
    // Keys typed before may have answered it meanwhile.
    return look().value("box") == box;
}

void RealKeysStation::lookUpVaries(quint32 seed)
{
    lookUps_.emplace(seed);
}

void RealKeysStation::untilShownFor(const ShownBox& box, int ms)
{
    if (box.shownAtX != 0) {
        keyboard_->waitForServerTime(box.shownAtX + ulong(qMax(0, ms)));
        return;
    }
    const qint64 left = box.shownAt + ms - monotonicMs();
    if (left > 0)
        QThread::msleep(ulong(left));
}

void RealKeysStation::untilBoxShownFor(int ms)
{
    // The station tells of a box as it shows, before it takes the keyboard:
    // its word is on its way, even from a station held behind.
    QElapsedTimer waited;
    waited.start();
    read();
    while (shown_.isEmpty() && waited.elapsed() < 10000) {
        station_.waitForReadyRead(20);
        read();
    }
    ASSERT_FALSE(shown_.isEmpty()) << "no box showed";
    untilShownFor(shown_.last(), ms);
}

std::optional<int> RealKeysStation::lastReturnAfterBox()
{
    read();
    if (shown_.isEmpty() || shown_.last().shownAtX == 0 || keyboard_->lastEnterAt() == 0)
        return std::nullopt;
    return qint32(quint32(keyboard_->lastEnterAt()) - quint32(shown_.last().shownAtX));
}

QString RealKeysStation::readBox(int timeoutMs)
{
    const QString box = waitForBox(timeoutMs);
    if (!box.isEmpty())
        untilBoxShownFor(kReadingMs);
    return box;
}

void RealKeysStation::waitForKeysHandled(int msPerKey, const Answer& answer)
{
    QElapsedTimer waited;
    waited.start();
    int handledLooks = 0;
    while (handledLooks < 2 && waited.elapsed() < 60000) {
        const QMap<QString, QString> seen = look();
        ASSERT_FALSE(seen.isEmpty());
        const QString box = seen.value("box");
        if (!box.isEmpty()) {
            handledLooks = 0;
            if (!stillUpOnceRead(box))
                continue;
            const QString keys = answer(box);
            if (keys.isEmpty())
                return;
            type(keys, msPerKey);
        } else if (seen.value("caught") == "1") {
            ++handledLooks;
        } else {
            handledLooks = 0;
            QThread::msleep(20);  // sparing the station while it works
        }
    }
}

void RealKeysStation::read()
{
    // Nothing else reads the pipe while no event loop runs.
    station_.waitForReadyRead(0);
    pending_ += station_.readAllStandardOutput();
    while (pending_.contains('\n')) {
        const QString line = QString::fromUtf8(pending_.left(pending_.indexOf('\n')));
        pending_.remove(0, pending_.indexOf('\n') + 1);
        if (line.startsWith(QStringLiteral("BOX "))) {
            const QString text = line.mid(4).section(u'\t', 1);
            boxes << text;
            const QString at = line.mid(4).section(u'\t', 0, 0);
            shown_ << ShownBox{text, at.section(u' ', 0, 0).toLongLong(), at.section(u' ', 1, 1).toULong()};
            shown_.last().readMs = lookUps_ ? std::uniform_int_distribution<int>(120, 700)(*lookUps_) : readingMs;
        } else if (line.startsWith(QStringLiteral("SHUT "))) {
            // Boxes stack: the one that goes is the last one up; when, as
            // the station saw it go.
            for (auto box = shown_.rbegin(); box != shown_.rend(); ++box)
                if (!box->shut) {
                    box->shut = true;
                    box->shutAt = line.mid(5).toLongLong();
                    break;
                }
        }
        else if (line.startsWith(QStringLiteral("TEXT ")))
            texts_ << line.mid(5);
        else if (line.startsWith(QStringLiteral("STATE\t"))) {
            QMap<QString, QString> look;
            for (const QString& field : line.split(u'\t').mid(1))
                look.insert(field.section(u'=', 0, 0), field.section(u'=', 1));
            looks_ << look;
        }
    }
}

QMap<QString, QString> RealKeysStation::look()
{
    read();
    looks_.clear();
    station_.write("state\n");
    if (!test::hear(station_, pending_, wholeLine("STATE\t")) && station_.state() != QProcess::NotRunning)
        tellWhatEveryProcessIsDoing(QStringLiteral("the station did not answer \"state\""));
    read();
    return looks_.isEmpty() ? QMap<QString, QString>{} : looks_.takeLast();
}

QMap<QString, QString> RealKeysStation::lookUntil(const std::function<bool(const QMap<QString, QString>&)>& seen,
                                                  int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    QMap<QString, QString> now = look();
    while (!now.isEmpty() && !seen(now) && waited.elapsed() < timeoutMs) {
        QThread::msleep(20);
        now = look();
    }
    return now;
}

void RealKeysStation::focus(const QString& name)
{
    station_.write("focus " + name.toUtf8() + "\n");
}

QString RealKeysStation::askText(const QByteArray& command)
{
    read();
    texts_.clear();
    station_.write(command + "\n");
    if (!test::hear(station_, pending_, wholeLine("TEXT ")) && station_.state() != QProcess::NotRunning)
        tellWhatEveryProcessIsDoing(QStringLiteral("the station did not answer \"%1\"").arg(QString::fromUtf8(command)));
    read();
    return texts_.isEmpty() ? QString() : texts_.takeLast();
}

QString RealKeysStation::text(const QString& name)
{
    return askText("text " + name.toUtf8());
}

bool RealKeysStation::pickListWithTheMouse(int entry)
{
    const auto clickAt = [this](const QString& where) {
        const QStringList at = where.split(u' ', Qt::SkipEmptyParts);
        if (at.size() != 2)
            return false;
        keyboard_->click(at.at(0).toInt(), at.at(1).toInt());
        return true;
    };
    if (!clickAt(askText("where Combo1")))
        return false;
    QElapsedTimer waited;
    waited.start();
    QString item;
    while ((item = askText("where Combo1 " + QByteArray::number(entry))).isEmpty() && waited.elapsed() < 15000)
        QThread::msleep(20);
    const bool picked = clickAt(item);
    // Back off the window, as start() leaves the pointer.
    keyboard_->pointTo(1365, 899);
    return picked;
}

QStringList RealKeysStation::shownRows()
{
    return askText("shown").split(u'\t', Qt::SkipEmptyParts);
}

bool RealKeysStation::settle(int timeoutMs)
{
    return settleUntil(timeoutMs, false);
}

bool RealKeysStation::settleOnWhatCameBack(int msPerKey, const Answer& answer, int timeoutMs)
{
    return settleUntil(timeoutMs, true, answer, msPerKey);
}

bool RealKeysStation::settleUntil(int timeoutMs, bool lineMayStand, const Answer& answer, int msPerKey)
{
    QElapsedTimer waited;
    waited.start();
    // Each look comes after the keys typed so far are in: idle twice running
    // is idle with nothing the last key started still to come.
    int idleLooks = 0;
    QMap<QString, QString> last;
    while (waited.elapsed() < timeoutMs) {
        const QMap<QString, QString> now = look();
        if (now.isEmpty())
            return false;
        if (const QString box = now.value("box"); answer && !box.isEmpty()) {
            idleLooks = 0;
            if (stillUpOnceRead(box))
                type(answer(box), msPerKey);
            continue;
        }
        // A line that came back stands unsent until he sends it: what was
        // typed behind it waits for it, as it did before the crash.
        const bool keptDone = (now.value("held") == "0" && now.value("waiting") == "0")
                              || (lineMayStand && !now.value("line").isEmpty());
        const bool idle = now.value("caught") == "1" && now.value("box").isEmpty() && keptDone;
        idleLooks = idle ? idleLooks + 1 : 0;
        if (idleLooks == 2)
            return true;
        if (!idle)
            QThread::msleep(20);  // sparing the station while it works
        last = now;
    }
    // What it stood at, for the failure's reader.
    QStringList shown;
    for (auto it = last.cbegin(); it != last.cend(); ++it)
        shown << it.key() + u'=' + it.value();
    std::fprintf(stderr, "not settled: %s\n", qPrintable(shown.join(QStringLiteral(" | "))));
    return false;
}

void RealKeysStation::typeAtAGoneWindow(const QString& text)
{
    read();
    station_.write("gone\n");
    if (!test::hear(station_, pending_, wholeLine("GONE ")))
        return;
    const qsizetype at = pending_.indexOf("GONE ");
    const qsizetype end = pending_.indexOf('\n', at);
    const unsigned long window = pending_.mid(at + 5, end - at - 5).toULong();
    pending_.remove(at, end - at + 1);
    keyboard_->typeAt(window, text);
}

QString RealKeysStation::waitForBox(int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        const QString box = look().value("box");
        if (!box.isEmpty())
            return box;
        QThread::msleep(20);
    }
    return {};
}

namespace {

// A QSO as the operator typed it: callsign, report, exchange, locator and
// time, with "NUL" where it was annulled.
const char* const kTypedFields = "[INDICATIU], [RST REBUT], [CONTROL REBUT], [QTH LOCATOR], "
                                 "coalesce(substr([HORA], 1, 5), '') || CASE WHEN [NUL] <> 0 THEN ' NUL' ELSE '' END";

}  // namespace

QStringList RealKeysStation::stored(int list) const
{
    return qsoLines(contest.db(), list, kTypedFields);
}

QStringList RealKeysStation::listed(int list) const
{
    return qsoLines(contest.db(), list, kTypedFields, "[NUM QSO], [ID]");
}

QStringList RealKeysStation::numbered(int list) const
{
    return qsoLines(contest.db(), list,
                    "[NUM QSO], [CONTROL ENVIAT], [INDICATIU], "
                    "coalesce(substr([HORA], 1, 5), '') || CASE WHEN [REPETIT] <> 0 THEN ' REPETIT' ELSE '' END",
                    "[NUM QSO], [ID]");
}

}  // namespace kx::test
