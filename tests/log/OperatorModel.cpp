/*
 * Predicts what a log should contain after a script of keystrokes, and makes random scripts to try
 * it with. OperatorModel reads a script character by character, gathers a line, splits it into
 * tokens and puts each into a column of the QSO under the cursor, or of a new one when the cursor
 * is 0. Duplicates are judged again whenever a call, date or time changes or a QSO is deleted.
 * ScriptMaker runs every piece it adds through its own model, so that its next step fits the lists
 * as they then stand.
 */
#include "OperatorModel.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <tuple>

namespace kx::test {

namespace {

// The number a token begins with; 0 when it begins with none.
int valueOf(const QString& token)
{
    int digits = 0;
    while (digits < token.size() && token.at(digits).isDigit())
        ++digits;
    // Nine digits at most, so the number cannot overflow an int.
    return token.left(qMin(digits, 9)).toInt();
}

bool isNumber(const QString& token)
{
    bool ok = false;
    token.toDouble(&ok);
    return ok;
}

// 41 to 59, or 401 to 599.
bool reportRange(int v)
{
    return (v > 40 && v <= 59) || (v > 400 && v <= 599);
}

// The token must split into exactly two pieces, which the callers check first. 9.5 becomes 09:05;
// an hour above 23 or a minute above 59 gives an empty string.
QString timeOf(const QString& token, QChar separator)
{
    const QStringList pieces = token.split(separator);
    const int h = valueOf(pieces.at(0));
    const int m = valueOf(pieces.at(1));
    if (h < 0 || h > 23 || m < 0 || m > 59)
        return {};
    return QStringLiteral("%1:%2").arg(h, 2, 10, QChar(u'0')).arg(m, 2, 10, QChar(u'0'));
}

// Capitals only: runLine() turns tokens to upper case before matching.
const QRegularExpression& locatorShape()
{
    static const QRegularExpression shape(QStringLiteral("^[A-R]{2}[0-9]{2}[A-X]{2}$"));
    return shape;
}

// The report glued to the serial, as the line splits it.
QString unglued(const QString& token)
{
    // A time such as 14.16 also has five characters and would be cut in two without the test for
    // the point.
    if (!isNumber(token) || token.contains(u'.'))
        return token;
    // 59010 becomes 59 and 010.
    if (token.size() == 5)
        return token.left(2) + u' ' + token.right(3);
    // The third digit tells the two readings apart: 591234 is 59 and 1234, while 599010 is 599 and
    // 010. The R added to 599 makes runLine() take it for a report; bare, it would be a serial.
    if (token.size() == 6)
        return valueOf(token.mid(2, 1)) <= 2 ? token.left(2) + u' ' + token.right(4)
                                             : token.left(3) + QStringLiteral("R ") + token.right(3);
    return token;
}

}  // namespace

// Empty fields keep their place, so a missing one shows as two spaces together. The flags are
// added only when set.
QString MeantQso::row() const
{
    QStringList f{call, sentReport, report, serial, locator, date, time, mode};
    if (annulled)
        f << QStringLiteral("NUL");
    if (duplicate)
        f << QStringLiteral("REPETIT");
    return f.join(u' ');
}

OperatorModel::OperatorModel(QList<int> lists, QList<MeantQso> qsos, QStringList modes)
    : lists_(std::move(lists)), qsos_(std::move(qsos)), modes_(std::move(modes))
{
}

// The pointers lead into qsos_ and hold only until a QSO is added or removed. The order by number
// is the one the arrow keys walk.
QList<MeantQso*> OperatorModel::ofList(int list)
{
    QList<MeantQso*> out;
    for (MeantQso& q : qsos_)
        if (q.list == list)
            out << &q;
    std::sort(out.begin(), out.end(), [](const MeantQso* a, const MeantQso* b) { return a->num < b->num; });
    return out;
}

QList<MeantQso> OperatorModel::qsos(int list) const
{
    QList<MeantQso> out;
    // The cast only lets the const method share ofList(); what it hands out are copies.
    for (const MeantQso* q : const_cast<OperatorModel*>(this)->ofList(list))
        out << *q;
    return out;
}

// Null on the new-QSO line, where the cursor is 0.
const MeantQso* OperatorModel::onQso() const
{
    for (const MeantQso& q : qsos_)
        if (q.list == currentList() && q.num == cursor_ && cursor_ != 0)
            return &q;
    return nullptr;
}

// Numbers are looked up afresh for every character, since the one before may have added or removed
// a QSO. The position stays -1 on the new-QSO line.
void OperatorModel::type(const QString& script)
{
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        const QList<MeantQso*> list = ofList(currentList());
        qsizetype at = -1;
        for (qsizetype k = 0; k < list.size(); ++k)
            if (list.at(k)->num == cursor_)
                at = k;
        if (c == u'⏎') {
            runLine();
            line_.clear();
        } else if (c == u'⌫') {
            line_.chop(1);
        } else if (c == u'↓') {
            // Down from the last QSO leads to the new-QSO line, and there it does nothing.
            if (cursor_ != 0)
                cursor_ = at + 1 < list.size() ? list.at(at + 1)->num : 0;
        } else if (c == u'↑') {
            // Up from the new-QSO line goes to the last QSO; on the first one it stays put.
            if (cursor_ == 0 && !list.isEmpty())
                cursor_ = list.last()->num;
            else if (at > 0)
                cursor_ = list.at(at - 1)->num;
        } else if (c == u'⌦' || c == u'⊘') {
            // ◆ and the character after it answer the question, and both are skipped afterwards so
            // that the answer is not typed as well. Without them the answer counts as ⏎, which
            // changes nothing.
            const bool answered = i + 2 < script.size() && script.at(i + 1) == u'◆';
            question(c, answered ? script.at(i + 2) : QChar(u'⏎'));
            if (answered)
                i += 2;
        } else if (c == u'◆') {
            ++i;  // the answer to a box that only tells
        } else if (c >= u'①' && c <= u'⑨') {
            const int to = c.unicode() - u'①';
            // Choosing the list already open keeps the cursor; another list starts on its new-QSO
            // line.
            if (to < lists_.size() && to != current_) {
                current_ = to;
                cursor_ = 0;
            }
        } else if (c == u'⒎') {
            if (at >= 0) {
                MeantQso& q = *list.at(at);
                // Steps to the next mode and from the last back to the first; a mode not in modes_
                // is left alone.
                const qsizetype mode = modes_.indexOf(q.mode);
                if (mode >= 0)
                    q.mode = modes_.at((mode + 1) % modes_.size());
            }
        } else if (c == u'⛔' || c == u'⌛' || c == u'⛁' || c == u'⏏') {
        } else if (c.isPrint()) {
            // The signs in the empty branch above are printable too, and that branch keeps them
            // out of the line.
            line_ += c;
        }
    }
}

void OperatorModel::question(QChar command, QChar answer)
{
    // Only ⓢ is a yes; any other answer leaves the QSO as it was.
    if (answer != u'ⓢ' || cursor_ == 0)
        return;
    QList<MeantQso*> list = ofList(currentList());
    qsizetype at = -1;
    for (qsizetype k = 0; k < list.size(); ++k)
        if (list.at(k)->num == cursor_)
            at = k;
    if (at < 0)
        return;
    if (command == u'⊘') {
        // Toggles, so a second yes restores the QSO. Duplicates need no new look, as
        // markDuplicates() ignores this flag.
        list.at(at)->annulled = !list.at(at)->annulled;
        return;
    }
    // Deleted, the cursor on the QSO after it; its group judged again.
    cursor_ = at + 1 < list.size() ? list.at(at + 1)->num : 0;
    const MeantQso* gone = list.at(at);
    // Copied, because gone no longer points to this QSO once it is removed.
    const QString call = gone->call;
    // Matched by address: another list can hold a QSO with the same number.
    qsos_.removeIf([gone](const MeantQso& q) { return &q == gone; });
    markDuplicates(call);
}

void OperatorModel::setCall(MeantQso& q, const QString& call)
{
    const QString before = q.call;
    q.call = call;
    // The group the QSO has left needs judging too. If the first of two QSOs with a station gets
    // another call, the second now counts.
    if (!before.isEmpty() && before != call)
        markDuplicates(before);
    markDuplicates(call);
}

void OperatorModel::markDuplicates(const QString& call)
{
    if (call.isEmpty())
        return;
    // The first of a station's QSOs by date, time and number counts, the
    // later ones are duplicates, whatever order they were typed in.
    QList<MeantQso*> group = ofList(currentList());
    // Only the current list is looked at; the same call in another list is no duplicate.
    group.removeIf([&call](const MeantQso* q) { return q->call != call; });
    // Dates as yyyy-MM-dd and times as hh:mm sort correctly as text. Equal ones keep the order by
    // number from ofList(), which is why the sort must be stable.
    std::stable_sort(group.begin(), group.end(), [](const MeantQso* a, const MeantQso* b) {
        return std::tie(a->date, a->time) < std::tie(b->date, b->time);
    });
    bool first = true;
    for (MeantQso* q : group) {
        q->duplicate = !first;
        first = false;
    }
}

void OperatorModel::runLine()
{
    QStringList tokens;
    for (const QString& t : line_.split(u' '))
        tokens << unglued(t);
    // Joined and split again because unglued() may have put a space inside a token; this also
    // drops the gaps left by double spaces.
    tokens = tokens.join(u' ').split(u' ', Qt::SkipEmptyParts);
    // The chain picks a column and the tests after it may override the choice. "xq2aaj 59010
    // jn11ak 14.16" gives the call XQ2AAJ, report 59, serial 010, locator JN11AK and time 14:16.
    // Tokens act from left to right, and one that fits no column is passed over before any QSO is
    // made for it.
    for (QString token : std::as_const(tokens)) {
        token = token.toUpper();
        QString column;
        QString value = token;
        const int v = valueOf(token);
        if (token.size() == 8 && isNumber(token)) {
            const QDate d = QDate::fromString(token, QStringLiteral("yyyyMMdd"));
            // An impossible date or time is dropped whole, not tried as something else.
            if (!d.isValid())
                continue;
            column = QStringLiteral("DATA");
            value = d.toString(Qt::ISODate);
        } else if (token.contains(u'.') && token.split(u'.').size() == 2) {
            value = timeOf(token, u'.');
            if (value.isEmpty())
                continue;
            column = QStringLiteral("HORA");
        } else if (token.contains(u':') && token.split(u':').size() == 2) {
            value = timeOf(token, u':');
            if (value.isEmpty())
                continue;
            column = QStringLiteral("HORA");
        } else if (token.endsWith(u'S') && reportRange(valueOf(token.chopped(1)))) {
            column = QStringLiteral("RST ENVIAT");
            value = QString::number(valueOf(token.chopped(1)));
        } else if (isNumber(token) && token.size() >= 3 && token == QStringLiteral("%1").arg(v, 3, 10, QChar(u'0'))) {
            // Three digits or more with no needless zeros: 010 and 599 are serials, 0010 is not.
            column = QStringLiteral("CONTROL REBUT");
        } else if (v >= 1000) {
            column = QStringLiteral("CONTROL REBUT");
        } else if (v > 12 && v <= 59) {
            // A bare 59 is a report; 12 and 60 end up with no column and are skipped.
            column = QStringLiteral("RST REBUT");
        }
        // The R settles that the number is a report, and is cut off: 599R is stored as 599.
        if (token.endsWith(u'R') && reportRange(valueOf(token.chopped(1)))) {
            column = QStringLiteral("RST REBUT");
            value = QString::number(valueOf(token.chopped(1)));
        }
        // Must come before the test for a call, which would accept JN11AK as well.
        if (locatorShape().match(token).hasMatch()) {
            column = QStringLiteral("QTH LOCATOR");
            value = token;
        }
        if (column.isEmpty() && token.size() >= 3 && !isNumber(token))
            column = QStringLiteral("INDICATIU");
        if (column.isEmpty())
            continue;

        if (cursor_ == 0) {
            // A new QSO: the latest one's date, time and mode, the next number.
            MeantQso q;
            q.list = currentList();
            q.date = QStringLiteral("2026-07-04");
            q.time = QStringLiteral("14:00");
            q.mode = QStringLiteral("SSB");
            const MeantQso* latest = nullptr;
            for (const MeantQso* o : ofList(q.list)) {
                // Date and time joined compare as text. Only a later one replaces the latest, so
                // of two equal ones the lower number stays.
                if (!latest || o->date + o->time > latest->date + latest->time)
                    latest = o;
                // The highest number counts, not the latest QSO's: with 41 at 15:00 and 40 at
                // 16:30, the new QSO takes 16:30 but number 42.
                q.num = qMax(q.num, o->num);
            }
            if (latest) {
                q.date = latest->date;
                q.time = latest->time;
                q.mode = latest->mode;
            }
            ++q.num;
            q.sent = QStringLiteral("%1").arg(q.num, 3, 10, QChar(u'0'));
            qsos_ << q;
            // The cursor moves to the new QSO, so the remaining tokens, and further lines until it
            // moves, go there too.
            cursor_ = q.num;
        }
        // Looked up only now, since adding a QSO may have moved the others in memory.
        MeantQso* q = nullptr;
        for (MeantQso* o : ofList(currentList()))
            if (o->num == cursor_)
                q = o;
        if (column == u"DATA" || column == u"HORA") {
            (column == u"DATA" ? q->date : q->time) = value;
            // A changed date or time can change which QSO of the station comes first.
            markDuplicates(q->call);
        } else if (column == u"RST ENVIAT")
            q->sentReport = value;
        else if (column == u"RST REBUT")
            q->report = value;
        else if (column == u"CONTROL REBUT")
            q->serial = value;
        else if (column == u"QTH LOCATOR")
            q->locator = value;
        else
            setCall(*q, value);
    }
}

// Drops the marks but keeps the answers as plain keys: ⌦◆ⓢ becomes ⌦ⓢ.
QString blindKeys(const QString& script)
{
    return QString(script).remove(u'◆');
}

// Drops each mark together with the answer after it: ⌦◆ⓢ becomes ⌦.
QString keysWithoutAnswers(const QString& script)
{
    QString keys;
    for (qsizetype i = 0; i < script.size(); ++i) {
        if (script.at(i) == u'◆')
            ++i;
        else
            keys += script.at(i);
    }
    return keys;
}

// The variants draw from a generator of their own, so widening a script does not shift the numbers
// that choose its steps, calls and times.
ScriptMaker::ScriptMaker(quint32 seed, const OperatorModel& start, bool widened)
    : rng_(seed), variants_(seed ^ 0x5eedu), widened_(widened), model_(start)
{
    // Times already in the starting lists are taken, so that no made-up QSO ties with them.
    for (const int l : model_.lists())
        for (const MeantQso& q : model_.qsos(l))
            timesUsed_ << q.time;
}

QString ScriptMaker::freshCall()
{
    // The counter sets the digit and the second letter after it, so 260 calls in a row differ
    // whatever the random letters are.
    ++calls_;
    return QStringLiteral("XQ%1%2%3%4")
        .arg(calls_ % 10)
        .arg(QChar(u'A' + int(rng_() % 26)))
        .arg(QChar(u'A' + (calls_ / 10) % 26))
        .arg(QChar(u'A' + int(rng_() % 26)));
}

QString ScriptMaker::freshTime(bool outOfHours)
{
    // Each QSO at a time of its own: the latest QSO, whose date, time and
    // mode a new one takes, is never a tie.
    for (;;) {
        // There are 480 minutes from 15:00 to 22:59 but only 60 in the hour from 13:00, and the
        // loop ends only while one of them is unused.
        const QString t = QStringLiteral("%1.%2")
                              .arg(outOfHours ? 13 : 15 + int(rng_() % 8))
                              .arg(rng_() % 60, 2, 10, QChar(u'0'));
        // Typed with a point but remembered with a colon, the form the model stores.
        const QString key = QString(t).replace(u'.', u':');
        if (!timesUsed_.contains(key)) {
            timesUsed_ << key;
            return t;
        }
    }
}

QString ScriptMaker::lineOf(const QString& call, const QString& extra, const QString& time)
{
    const QString serial = QStringLiteral("%1").arg(int(rng_() % 999) + 1, 3, 10, QChar(u'0'));
    const QString locator = QStringLiteral("jn%1%2%3%4")
                                .arg(rng_() % 10)
                                .arg(rng_() % 10)
                                .arg(QChar(u'a' + int(rng_() % 24)))
                                .arg(QChar(u'a' + int(rng_() % 24)));
    // The report and serial are typed as one, 59010, for the model to split. The time comes last,
    // after any date given as extra.
    QStringList tokens{call.toLower(), QStringLiteral("59") + serial, locator};
    if (!extra.isEmpty())
        tokens << extra;
    tokens << time;
    // The leading ↓ reaches the new-QSO line only from the last QSO or from that line itself, so
    // each step must leave the cursor on one of them.
    return QStringLiteral("↓") + tokens.join(u' ') + QStringLiteral("⏎");
}

QString ScriptMaker::correctedAtItsBox()
{
    // About one box in three, and only in widened scripts, is followed by a new locator. With no ↓
    // before it, it lands on the QSO just typed.
    if (!widened_ || variants_() % 3 != 0)
        return {};
    return QStringLiteral("jn%1%2%3%4⏎")
        .arg(variants_() % 10)
        .arg(variants_() % 10)
        .arg(QChar(u'a' + int(variants_() % 24)))
        .arg(QChar(u'a' + int(variants_() % 24)));
}

// Keys must come in whole steps: the model looks for ◆ and its answer within one call, so they
// cannot be split over two.
void ScriptMaker::add(const QString& keys)
{
    script_ += keys;
    model_.type(keys);
}

QString ScriptMaker::latestCall() const
{
    // The one with the highest number, which need not be the latest in time.
    const QList<MeantQso> l = model_.current();
    return l.isEmpty() ? QString() : l.last().call;
}

QString ScriptMaker::make(int steps)
{
    for (int step = 0; step < steps; ++step) {
        const int pick = int(rng_() % 100);
        // Keeps the steps that move up, correct or delete to lists with more than two QSOs whose
        // last one has a call to name in the question.
        const bool onOwnQso = model_.current().size() > 2 && !latestCall().isEmpty();
        // Counts the steps since the disk filled up: at 0 and 1 a line is typed, at 2 room returns
        // and the count goes back to -1.
        if (diskFullLines_ >= 0) {
            // The disk full: new lines only, room again after two.
            if (diskFullLines_++ == 2) {
                add(QStringLiteral("⏏"));
                diskFullLines_ = -1;
            } else {
                add(lineOf(freshCall(), {}, freshTime(false)));
            }
        } else if (pick < 40) {
            add(lineOf(freshCall(), {}, freshTime(false)));
        } else if (pick < 50) {
            // A station worked before: the duplicate's box, read and answered.
            const QList<MeantQso> l = model_.current();
            // The list must not be empty here. The new time may be earlier than the first
            // contact's, in which case the model marks the older QSO as the duplicate.
            add(lineOf(l.at(int(rng_() % l.size())).call, {}, freshTime(false)) + QStringLiteral("◆⏎")
                + correctedAtItsBox());
        } else if (pick < 58) {
            add(lineOf(freshCall(), {}, freshTime(true)) + QStringLiteral("◆⏎") + correctedAtItsBox());
        } else if (pick < 62) {
            // A date typed before the contest: that QSO alone is out of hours,
            // told as its date is taken and again as its time is.
            add(lineOf(freshCall(), QStringLiteral("202606%1").arg(int(rng_() % 28) + 1, 2, 10, QChar(u'0')),
                       freshTime(false))
                + QStringLiteral("◆⏎◆⏎"));
        } else if (pick < 66) {
            // A date typed after it, put right at once: Up from the new-QSO
            // line to that QSO, or a line typed on that QSO, still current
            // (a box or two still up as he types it).
            add(lineOf(freshCall(), QStringLiteral("20260706"), freshTime(false))
                + (!widened_ || variants_() % 2 ? QStringLiteral("◆⏎◆⏎↓↑20260704⏎↓")
                                                : QStringLiteral("◆⏎◆⏎20260704⏎")));
        } else if (pick < 73 && onOwnQso) {
            // Up to the QSO before the latest, its time corrected.
            add(QStringLiteral("↓↓↑↑") + freshTime(false) + QStringLiteral("⏎↓↓"));
        } else if (pick < 87 && onOwnQso) {
            const bool remove = pick < 80;
            // Yes three times in four; a no must leave the log unchanged.
            const QString answer = rng_() % 4 ? QStringLiteral("ⓢ") : QStringLiteral("ⓝ");
            const QString what = remove ? QStringLiteral("borrar")
                                 : model_.current().last().annulled ? QStringLiteral("recuperar")
                                                                    : QStringLiteral("anular");
            // Recorded before the keys are added, because they may delete the QSO whose call is in
            // the question or flip the flag that chose the word. Answers to the same question are
            // kept in order.
            answers[QStringLiteral("¿ Desea %1 el QSO con %2 ?").arg(what, latestCall())] << answer;
            add(QStringLiteral("↓↓↑") + (remove ? QStringLiteral("⌦◆") : QStringLiteral("⊘◆")) + answer
                + QStringLiteral("↓"));
        } else if (pick < 92) {
            // Picks from 66 to 86 also end here when the list has no QSO fit for their own step.
            add(model_.currentIndex() == 0 ? QStringLiteral("②") : QStringLiteral("①"));
        } else if (pick < 95 && onOwnQso) {
            add(QStringLiteral("↓↓↑⒎↓"));
        } else if (pick < 97 && !held_) {
            // Used once per script; later picks of this kind fill the disk instead.
            held_ = true;
            add(QStringLiteral("⛔"));
        } else {
            diskFullLines_ = 0;
            add(QStringLiteral("⛁"));
        }
    }
    // A script that stops while the disk is full still ends with room again.
    if (diskFullLines_ >= 0)
        add(QStringLiteral("⏏"));
    return script_;
}

}  // namespace kx::test
