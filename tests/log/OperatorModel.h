#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <random>

namespace kx::test {

// A QSO as the operator means it.
struct MeantQso {
    int list = 0;  // ID LLISTA
    int num = 0;   // NUM QSO
    QString call, sentReport = QStringLiteral("59"), report = QStringLiteral("59"), sent, serial, locator;
    QString date;  // yyyy-MM-dd
    QString time;  // HH:mm
    QString mode;
    bool annulled = false;
    bool duplicate = false;
    // "CALL RST-SENT RST-RECEIVED SERIAL LOCATOR DATE TIME MODE [NUL] [REPETIT]": all
    // but the numbers, which say the order
    QString row() const;
};

// What an operator means by the keys he types on the quick-entry line: the
// script applied to plain lists of QSOs, one key after the other, every box
// answered where it comes, nothing waiting. Keys as XKeyboard writes them;
// besides, ◆ before the key that answers the box the keys before raise, and
// the marks of what happens around the operator, which change nothing he
// means: ⛔ another station holds the file (⌛ right after: the operator
// pauses until it does), ⛁ the disk fills, ⏏ it has room again.
class OperatorModel {
public:
    // The contest's lists, in the chooser's order, each with its QSOs; its
    // modes in the order held (F7 steps through them); its part's span.
    OperatorModel(QList<int> lists, QList<MeantQso> qsos, QStringList modes);

    void type(const QString& script);

    // The QSOs of a list by NUM QSO.
    QList<MeantQso> qsos(int list) const;
    int currentList() const { return lists_.at(current_); }
    // Its place in the chooser, from 0.
    int currentIndex() const { return current_; }
    const QList<int>& lists() const { return lists_; }
    // The QSO the cursor stands on, or null on the new-QSO line.
    const MeantQso* onQso() const;
    // The QSOs of the current list, by NUM QSO.
    QList<MeantQso> current() const { return qsos(currentList()); }

private:
    void runLine();
    void question(QChar command, QChar answer);
    void setCall(MeantQso& q, const QString& call);
    void markDuplicates(const QString& call);
    QList<MeantQso*> ofList(int list);

    QList<int> lists_;
    QList<MeantQso> qsos_;  // stored order; a list's order is by NUM QSO
    QStringList modes_;
    int current_ = 0;
    int cursor_ = 0;  // NUM QSO of the QSO the cursor stands on; 0: the new-QSO line
    QString line_;
};

// Key scripts of an operator logging in quick entry, made from a seed: new
// lines, duplicates, lines out of the contest's hours and with wrong dates
// (put right after Up, or on the QSO still current), lines typed without
// Down at a box that correct the QSO just stored, corrections after Up,
// deletes and annuls with their answers, list
// switches, F7, a write that waits for another station, the disk full for
// a few lines. The operator works from the model's account of the log.
class ScriptMaker {
public:
    // `widened`: with the variants below (lines corrected at their box
    // without Down, dates put right without Up); without them a seed makes
    // the script it always made.
    ScriptMaker(quint32 seed, const OperatorModel& start, bool widened = true);
    // About `steps` steps; the whole script.
    QString make(int steps);
    // The answer meant for each question the script asks ("¿ Desea borrar el
    // QSO con XQ1AAA ?"), in the order asked.
    QMap<QString, QStringList> answers;

private:
    QString freshCall();
    QString freshTime(bool outOfHours);
    QString lineOf(const QString& call, const QString& extra, const QString& time);
    // Now and then, after a line whose box he answers, a line typed without
    // Down that corrects the QSO just stored (its locator), the box still
    // up or just answered: "" or that line.
    QString correctedAtItsBox();
    void add(const QString& keys);
    QString latestCall() const;

    std::mt19937 rng_;
    // The variants of a step (a line corrected at its box without Down, a
    // date put right without Up), drawn apart so that the steps a seed
    // makes stay those it always made.
    std::mt19937 variants_;
    bool widened_ = true;
    OperatorModel model_;
    QString script_;
    int calls_ = 0;
    QStringList timesUsed_;
    int diskFullLines_ = -1;  // lines typed since the disk filled; -1: it has room
    bool held_ = false;
};

// The keys the blind operator types for a script: every answer typed in
// the burst where the script has it, no marks.
QString blindKeys(const QString& script);
// The keys the operator who reacts types of a script, his answers left out:
// he gives them when he sees the boxes.
QString keysWithoutAnswers(const QString& script);

}  // namespace kx::test
