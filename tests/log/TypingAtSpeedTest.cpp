// An operator logging QSO after QSO through the quick-entry line at 5 ms a
// key, never looking up, while another station locks the database most of
// the time: duplicates, QSOs out of hours, deletions and annulments answered
// at once, list switches. The keys reach the program as the window system
// hands them over when the program was busy, in bursts, each to whatever
// has the focus when it is handled. Afterwards the database is read QSO by
// QSO against what the operator typed and saw.
#include "log/KeyPath.h"
#include "log/LogEntry.h"
#include "log/LogWindow.h"
#include "BurstTyping.h"
#include "LogWindowFixture.h"
#include "RecountCheck.h"
#include "schema/Database.h"
#include "scoring/Recount.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/Translation.h"
#include "support/ContestBuilder.h"
#include "support/Rows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QSqlRecord>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace kx::test {
namespace {

// A QSO as the operator typed it.
struct Typed {
    QString call, report, serial, locator, time;
    bool annulled = false;
    int order = 0;  // typed as the script's n-th line; 0 before the test
    QString row() const
    {
        return QStringList{call, report, serial, locator, time, annulled ? "NUL" : ""}.join(u' ');
    }
};

// Where in `stored` the line typed last is; the last of the QSOs before
// the test while none was typed.
qsizetype latestTyped(const QList<Typed>& stored)
{
    qsizetype latest = stored.size() - 1;
    for (qsizetype i = 0; i < stored.size(); ++i)
        if (stored.at(i).order > stored.at(latest).order)
            latest = i;
    return latest;
}

// What a key does to the log, by the operator's own account.
enum class Effect { None, Line, DeleteLatest, AnnulLatest, Switch };

// A key of the script, with what the operator expects of it.
struct Stroke {
    Stroke(const Key& key = {}, bool atBox = false, Effect effect = Effect::None, const Typed& line = {})
        : key(key), atBox(atBox), effect(effect), line(line)
    {
    }
    Key key;  // code 0: the operator stops until what he typed at a box is back
    bool atBox;  // typed while a box is up
    Effect effect;
    Typed line;   // Line: the QSO the line makes
    int to = -1;  // Switch: the chooser's entry
};

const Key kDown{Qt::Key_Down, Qt::NoModifier, {}};
const Key kUp{Qt::Key_Up, Qt::NoModifier, {}};
const Key kEnter{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
const Key kEsc{Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")};
const Key kAltS{Qt::Key_S, Qt::AltModifier, QStringLiteral("s")};
const Key kDelete{Qt::Key_F1, Qt::ShiftModifier, {}};
const Key kAnnul{Qt::Key_F2, Qt::ShiftModifier, {}};
Key altDigit(int n)
{
    return {Qt::Key_0 + n, Qt::AltModifier, QString::number(n)};
}

class TypingAtSpeedTest : public LogWindowFixture {
protected:
    TypingAtSpeedTest()
    {
        setMessageSink(nullptr);
        loadQtTranslations(0);
    }
    ~TypingAtSpeedTest() override
    {
        if (holder_) {
            holder_->kill();
            holder_->waitForFinished(5000);
        }
    }

    // Another station reading and writing the same file: the whole file for
    // 40 ms, a read lock for 40 ms, then 70 ms free, over and over.
    void startHolder()
    {
        holder_ = startLockHolder({.file = folder.file(QStringLiteral("Contest.mdb")),
                                   .turns = {{Lock::Whole, 40}, {Lock::Read, 40, 70}},
                                   .again = true,
                                   .busyTimeoutMs = 10000});
    }

    // The QSOs of a list in the order stored.
    QStringList stored(int of) const
    {
        return qsoLines(contest.db(), of,
                        "[INDICATIU], [RST REBUT], [CONTROL REBUT], [QTH LOCATOR], substr([HORA], 1, 5), "
                        "CASE WHEN [NUL] <> 0 THEN 'NUL' ELSE '' END");
    }

    std::unique_ptr<QProcess> holder_;
};

// The script: what the operator types. Its own account of the lists only
// chooses what to type; what the log must hold is counted as the keys go.
class Operator {
public:
    Operator(unsigned seed, QMap<int, QList<Typed>> lists, QList<int> chooser)
        : rng_(seed), lists_(std::move(lists)), chooser_(std::move(chooser)), current_(chooser_.first())
    {
    }

    // The keys of about `qsos` QSOs.
    QList<Stroke> compose(int qsos)
    {
        keys_ << kDown << kDown << kDown;
        while (made_ < qsos) {
            const int pick = int(rng_() % 100);
            if (pick < 60) {
                newQso(false);
            } else if (pick < 70) {
                warned(true);
            } else if (pick < 78) {
                warned(false);
            } else if (pick < 84 && list().size() > 3) {
                // The latest QSO deleted, Yes at once, the next line at once.
                keys_ << kDown << kDown << kUp << kDelete;
                keys_ << Stroke{kAltS, false, Effect::DeleteLatest};
                list().removeLast();
                ++boxes;
                newQso(false);
            } else if (pick < 90 && !list().last().annulled) {
                keys_ << kDown << kDown << kUp << kAnnul;
                keys_ << Stroke{kAltS, false, Effect::AnnulLatest};
                list().last().annulled = true;
                ++boxes;
                newQso(false);
            } else if (pick < 96) {
                const int to = current_ == chooser_.at(0) ? 1 : 0;
                Stroke k = altDigit(to + 1);
                k.effect = Effect::Switch;
                k.to = to;
                keys_ << k << kDown << kDown;
                current_ = chooser_.at(to);
            } else {
                newQso(true);
            }
        }
        return keys_;
    }

    int boxes = 0;
    // The lines typed at boxes as they come back into the line, in order.
    QList<QPair<QString, Typed>> typedAtBoxes;

private:
    QList<Typed>& list() { return lists_[current_]; }
    Typed fresh(bool outOfHours)
    {
        ++made_;
        const int n = ++serial_;
        Typed t;
        t.order = n;
        t.call = QStringLiteral("EA%1%2%3%4")
                     .arg(n % 10)
                     .arg(QChar(u'A' + (n / 10) % 26))
                     .arg(QChar(u'A' + (n / 260) % 26))
                     .arg(QChar(u'K' + int(rng_() % 16)));
        t.report = QStringLiteral("59");
        t.serial = QStringLiteral("%1").arg(n % 1000, 3, 10, QChar(u'0'));
        t.locator = QStringLiteral("JN%1%2%3%4")
                        .arg(rng_() % 10)
                        .arg(rng_() % 10)
                        .arg(QChar(u'A' + int(rng_() % 24)))
                        .arg(QChar(u'A' + int(rng_() % 24)));
        t.time = QStringLiteral("%1:%2")
                     .arg(outOfHours ? 13 : 15 + int(rng_() % 8), 2, 10, QChar(u'0'))
                     .arg(rng_() % 60, 2, 10, QChar(u'0'));
        return t;
    }
    static QString line(const Typed& t)
    {
        return QStringLiteral("%1 %2%3 %4 %5").arg(t.call.toLower(), t.report, t.serial, t.locator.toLower(),
                                                   QString(t.time).replace(u':', u'.'));
    }
    void type(const QString& text, bool atBox = false)
    {
        for (const QChar c : text) {
            keys_ << Stroke{keysOf(QString(c)).first(), atBox};
        }
    }
    void enter(const Typed& t)
    {
        keys_ << Stroke{kEnter, false, Effect::Line, t};
        list() << t;
    }
    void newQso(bool altDigitsInside)
    {
        const Typed t = fresh(false);
        const QString text = line(t);
        keys_ << kDown;
        if (altDigitsInside) {
            // Alt+3 with two lists, and Alt+0: nothing, no digit in the line.
            const int at = text.indexOf(u' ') + 1;
            type(text.left(at));
            keys_ << altDigit(3) << altDigit(0);
            type(text.mid(at));
        } else {
            type(text);
        }
        enter(t);
    }
    // A duplicate or a QSO out of hours: stored with a warning, at which the
    // operator may have typed most of his next line before answering.
    void warned(bool duplicate)
    {
        Typed t = fresh(!duplicate);
        if (duplicate) {
            const QList<Typed>& l = list();
            t.call = l.at(int(rng_() % l.size())).call;
        }
        keys_ << kDown;
        type(line(t));
        enter(t);
        ++boxes;
        const bool typedOn = rng_() % 2;
        if (typedOn) {
            const Typed next = fresh(false);
            keys_ << Stroke{kDown, true};
            type(line(next), true);
            typedAtBoxes << qMakePair(line(next), next);
        }
        keys_ << (rng_() % 2 ? kEnter : kEsc);
        newQso(false);
        // Sometime later the operator stops, and sends what came back.
        if (typedOn)
            keys_ << Stroke{};
    }

    std::mt19937 rng_;
    QMap<int, QList<Typed>> lists_;
    QList<int> chooser_;
    int current_;
    QList<Stroke> keys_;
    int made_ = 0;
    int serial_ = 0;
};

TEST_F(TypingAtSpeedTest, TwoHundredQsosTypedBlindAtFiveMillisecondsAKey)
{
    const unsigned seed = qEnvironmentVariableIsSet("KX_TYPING_SEED") ? qEnvironmentVariableIntValue("KX_TYPING_SEED")
                                                                        : 39;
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    list = contest.list(List().band(144).title("EA4TST 144"));
    const int uhf = contest.list(List().band(432).title("EA4TST 432"));
    QMap<int, QList<Typed>> lists;
    for (const auto& [l, call] : {std::pair{list, "EA3AAA"}, {list, "EA3BBB"}, {uhf, "DL1ABC"}, {uhf, "DL1ABD"}}) {
        contest.qso(l, Qso().call(call).received("001").locator("JN11AA").at("2026-07-04", "15:00:00"));
        lists[l] << Typed{call, "59", "001", "JN11AA", "15:00"};
    }
    // The log starts scored, so that afterwards the recount has nothing to change.
    ASSERT_TRUE(RecalcularConcurs(contest.db(), contest.contest()));
    const QList<int> chooser = {list, uhf};
    main.logChooser()->addItem("EA4TST 144", list);
    main.logChooser()->addItem("EA4TST 432", uhf);
    open(true);
    MainWindow::button(main.logToolBar(), "TACLOG")->trigger();
    auto* text3 = w->findChild<QLineEdit*>("Text3");
    ASSERT_TRUE(text3);
    startHolder();

    Operator op(seed, lists, chooser);
    QList<Stroke> keys = op.compose(200);
    QList<QPair<QString, Typed>> comingBack = op.typedAtBoxes;
    // The operator's account, kept as his keys go.
    QMap<int, QList<Typed>> expected = lists;
    int current = list;
    QString lineShown;  // what the keys typed outside boxes put in the line
    QString failure;

    BoxesShown shown;
    BurstTypist keyboard(seed + 1);
    keyboard.home = w.get();
    QEventLoop done;
    QTimer typist;
    typist.setSingleShot(true);
    QElapsedTimer waited;
    bool waiting = false;
    const auto post = [&](const Stroke& k) {
        keyboard.post(k.key);
        QList<Typed>& l = expected[current];
        switch (k.effect) {
        case Effect::Line:
            l << k.line;
            break;
        // The list's last QSO: a line that came back keeps the serial shown
        // as it was typed, so the last typed of the lines stored.
        case Effect::DeleteLatest:
            l.removeAt(latestTyped(l));
            break;
        case Effect::AnnulLatest:
            l[latestTyped(l)].annulled = true;
            break;
        case Effect::Switch:
            current = chooser.at(k.to);
            break;
        case Effect::None:
            break;
        }
        if (k.atBox || (k.key.modifiers & Qt::AltModifier))
            return;
        if (k.key.code == Qt::Key_Return || k.key.code == Qt::Key_Escape)
            lineShown.clear();
        else if (!k.key.text.isEmpty())
            lineShown += k.key.text;
    };
    const auto next = [&] {
        const bool idle = keyboard.caughtUp() && LogEntry::of(*w)->keys()->caughtUp() && !QApplication::activeModalWidget();
        // The operator looks at the line once the program has caught up
        // with him; a line typed at a box that came back he sends as it stands.
        if (idle && text3->text() != lineShown) {
            if (!lineShown.isEmpty() || comingBack.isEmpty() || text3->text() != comingBack.first().first) {
                failure = QStringLiteral("the line shows \"%1\" where \"%2\" was typed, \"%3\" typed at a box")
                              .arg(text3->text(), lineShown, comingBack.isEmpty() ? "" : comingBack.first().first);
                done.quit();
                return;
            }
            expected[current] << comingBack.takeFirst().second;
            post(kEnter);
            waiting = false;
            if (!keys.isEmpty() && keys.first().key.code == 0)
                keys.removeFirst();
            typist.start(5);
            return;
        }
        if (keys.isEmpty() || keys.first().key.code == 0) {
            // He has stopped: until the program caught up and gave back what
            // he typed at a box (a few seconds at most), or at the end.
            if (!idle || (!comingBack.isEmpty() && (!waiting || waited.elapsed() < 5000))) {
                if (idle && !waiting) {
                    waiting = true;
                    waited.start();
                }
                typist.start(10);
                return;
            }
            if (!comingBack.isEmpty()) {
                failure = QStringLiteral("\"%1\" typed at a box never came back").arg(comingBack.first().first);
                done.quit();
                return;
            }
            waiting = false;
            if (keys.isEmpty()) {
                done.quit();
                return;
            }
            keys.removeFirst();
        }
        const int burst = keyboard.burst();
        int sent = 0;
        while (sent < burst && !keys.isEmpty() && keys.first().key.code != 0) {
            post(keys.takeFirst());
            ++sent;
        }
        typist.start(5 * sent);
    };
    QObject::connect(&typist, &QTimer::timeout, &typist, next);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &done, [&] {
        failure = QStringLiteral("stuck with %1 keys left, a box %2")
                      .arg(keys.size())
                      .arg(QApplication::activeModalWidget() ? "up" : "not up");
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
        done.quit();
    });
    watchdog.start(240000);
    typist.start(0);
    done.exec();
    typist.stop();
    holder_->kill();
    holder_->waitForFinished(5000);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

    // Counted as shown: a box answered by keys that all reached the window
    // before it was up is never seen by the keyboard.
    EXPECT_EQ(shown.texts.size(), op.boxes) << shown.texts.join(" | ").toStdString();
    EXPECT_EQ(text3->text().toStdString(), "");
    EXPECT_EQ(LogEntry::of(*w)->keys()->boxesTypedAt(), 0);
    for (const int l : chooser) {
        SCOPED_TRACE(l == list ? "144 MHz" : "432 MHz");
        QStringList want;
        for (const Typed& t : expected.value(l))
            want << t.row();
        const QStringList have = stored(l);
        EXPECT_EQ(have.size(), want.size());
        for (int i = 0; i < qMax(have.size(), want.size()); ++i)
            EXPECT_EQ(have.value(i).toStdString(), want.value(i).toStdString()) << "QSO " << i + 1;
    }
    expectRecountChangesNothing(contest.db(), contest.contest(), chooser, *w);
}

}  // namespace
}  // namespace kx::test
