#pragma once

#include "schema/Database.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace kx::test {

// A part of a list. Defaults: part 1 from 2026-07-04 14:00:00 to 2026-07-05
// 14:00:00, own locator JN11CK.
class Part {
public:
    Part();
    explicit Part(int number);
    Part& number(int n);
    Part& from(const QString& date, const QString& time);
    Part& to(const QString& date, const QString& time);
    Part& locator(const QString& locator);  // also its GRID
    Part& set(const QString& field, const QVariant& value);
    QVariantMap fields;
};

// A list. Defaults: active, 144 MHz, all modes, points factor 1.
class List {
public:
    List();
    List& mode(const QString& mode);
    List& band(int mhz);
    List& factor(const QVariant& factor);
    List& title(const QString& title);
    List& active(bool active);
    List& set(const QString& field, const QVariant& value);
    QVariantMap fields;
};

// A QSO. Defaults: EA3AAA in JN01AA, SSB, reports 59, part 1 on
// 2026-07-04 at 15:00:00, valid, no points, no multiplier keys; the serial
// follows the list's last one.
class Qso {
public:
    Qso();
    Qso& call(const QString& call);            // INDICATIU, and INDICATIU NET cleaned from it
    Qso& locator(const QString& locator);      // QTH LOCATOR, and GRID from it
    Qso& mode(const QString& mode);
    Qso& part(int part);
    Qso& at(const QString& date, const QString& time);
    Qso& serial(int numQso);
    Qso& sent(const QVariant& exchange);       // CONTROL ENVIAT
    Qso& received(const QVariant& exchange);   // CONTROL REBUT
    Qso& qrb(const QVariant& km);
    Qso& points(const QVariant& punts);
    Qso& points2(const QVariant& punts2);
    Qso& annulled(bool nul = true);
    Qso& duplicate(bool repetit = true);
    Qso& key(const QVariant& idMultiplicador);
    Qso& key2(const QVariant& idMultiplicador2);
    Qso& key3(const QVariant& idMultiplicador3);
    Qso& multipliers(const QVariant& multiplicadors);
    Qso& dxcc(const QVariant& country);
    Qso& set(const QString& field, const QVariant& value);
    QVariantMap fields;
};

// A contest in the program folder of the test (make a ProgramFolderFixture
// first), written as it is described: the contest row at construction, each
// rule, mode and special station at once, and lists with the contest's
// parts. Defaults: template code 0, serial exchange, 1 point per km,
// locator squares counted once, mode multipliers once, lists scored each
// on its own, one part.
class ContestBuilder {
public:
    ContestBuilder();
    explicit ContestBuilder(Database db);

    Database db() const { return db_; }
    int contest() const { return contest_; }

    // Rules of `Dades generals`.
    ContestBuilder& code(int codiPredefinit);
    ContestBuilder& category(const QString& categoria);
    ContestBuilder& matricula(const QString& matricula);
    ContestBuilder& exchange(int tipusDeControls);
    ContestBuilder& repeatQsos(bool repetirQsos);
    ContestBuilder& method(int metodePuntuacio);
    ContestBuilder& pointsPerKm(const QVariant& puntsKm);
    ContestBuilder& pointsPerQso(const QVariant& puntsQso);
    ContestBuilder& totalScore(int tipusPuntuacioTotal);
    ContestBuilder& multipliers(int tipusMultiplicadors);
    ContestBuilder& repeatMultipliers(int repetirMultiplicadors);
    ContestBuilder& repeatModeMultipliers(int repetirMultiplicadorsPerMode);
    ContestBuilder& set(const QString& field, const QVariant& value);

    ContestBuilder& mode(const QString& mode, const QString& letter, const QVariant& factor = 1.0,
                         int qsosPerMultiplier = 0);
    ContestBuilder& special(const QString& call, bool multiplier, const QVariant& points = 0,
                            const QVariant& factor = 0);
    // The parts every list made from now on gets; the first call replaces
    // the default part.
    ContestBuilder& part(const Part& part);

    // A new list of the contest with the contest's parts; its id.
    int list(const List& list = List());
    // One more part for one list.
    void addPart(int idLlista, const Part& part);
    // A new QSO of a list; its id.
    qint64 qso(int idLlista, const Qso& qso = Qso());

    // One field of a QSO, and of a list's record, as stored.
    QVariant qsoField(qint64 id, const QString& field) const;
    QVariant listField(int idLlista, const QString& field) const;

private:
    Database db_;
    int contest_ = 0;
    QList<Part> parts_;
    bool defaultParts_ = true;
    QHash<int, int> lastSerial_;
};

}  // namespace kx::test
