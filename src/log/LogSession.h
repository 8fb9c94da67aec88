#pragma once

#include "schema/Database.h"
#include "scoring/ContestRules.h"
#include "scoring/DistanceFigures.h"
#include "scoring/ListTotals.h"
#include "shell/ProgramState.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace kx {

// What the log window knows of the list it logs, without any widget: the
// contest's rules, the list's record, the record source of its QSOs, its
// totals and figures, its title, and the values of a list's first QSO.
class LogSession {
public:
    // The list `idLlista` of contest `numContest` in Contest.mdb of the
    // program folder. Throws DbError when either is missing.
    LogSession(int numContest, int idLlista);

    const Database& db() const { return db_; }
    const ContestRules& contest() const { return contest_; }
    const ListRecord& list() const { return list_; }
    int idLlista() const { return list_.idLlista; }
    QString denominacio() const { return denominacio_; }
    QString titol() const { return titol_; }
    qint64 banda() const { return banda_; }
    // The operator logging, as the station network names it: the holder of
    // the list's next serial.
    QString usuari() const { return usuari_; }
    // The serial this station shows as next and stores its next QSO with:
    // held for it alone among the stations of the folder (none on a folder
    // of an earlier release), the list's first QSO's while the station
    // stands on that QSO, blank. Taken on opening a list, let go on leaving it.
    std::optional<qint64> heldSerial() const;
    void holdSerial() const;
    // As the log opens: no line typed waits yet, whatever a killed run kept.
    void holdSerialOnOpening() const;
    // After a write: a station whose hold went with the list's first QSO it
    // logged into holds the next number.
    void keepHolding() const;
    // After a QSO of the list is deleted: the station's hold comes back to
    // just after the QSOs left and the other stations' holds, and after
    // `shownWaiting` (see serialholds::afterDelete).
    void afterDelete(qint64 shownWaiting = 0) const;
    // The serial shown is kept for a line typed that waits to be stored;
    // the station shows the next. What was kept, if anything. `shown`: the
    // number the line was shown with before a crash, kept again where free.
    std::optional<qint64> reserveSerial(qint64 shown = 0) const;
    // A line that kept `number` is not stored: its number goes back.
    void unreserveSerial(qint64 number) const;
    // The station's own exchange belongs to the Catalan set (or is unknown).
    bool estacioCatalana() const { return estacioCatalana_; }

    // The list's QSOs through LLIBRE in the contest's order: by serial
    // (as numbers) in serial-number contests, else by date, time and serial.
    QString logSql() const;
    QVariantList logParams() const { return {list_.idLlista}; }
    // The numbers of the last `count` QSOs of list `idLlista` of the
    // contest, in that order: the rows its log shows last.
    std::vector<qint64> lastNumbers(int idLlista, int count) const;
    // The QSOs a search selected, read-only, by date and time.
    static QString searchSql(const QsoFilter& filter);

    // The serial to send after a QSO that sent `controlEnviat`: one more,
    // as "000"; nothing when the exchange holds no number.
    static std::optional<QString> nextSerial(const QVariant& controlEnviat);

    // `NouQSO`'s QSO for a list without any: the start of the list's
    // earliest part and its number (part 1 without parts), serial 1, reports 59, the list's
    // mode ("SSB" when it has none) and band, and the sent exchange the
    // contest asks for.
    QVariantMap firstQsoValues() const;
    // The mode a QSO of the list takes when nothing gives it one: the
    // list's, "SSB" when it has none.
    QString defaultMode() const { return list_.mode.isEmpty() ? QStringLiteral("SSB") : list_.mode; }

    ListTotals& totals() { return totals_; }
    // The totals shown when the log opens; the panels of a two-part list
    // come from its record, any other list's are counted (and stored).
    LiveTotals openingTotals();
    // Whether the list's figures are not kept right and long to count.
    bool figuresToCount() const { return db_.figuresToCount(list_.idLlista); }
    // While a count of the list's figures runs behind the window, a write
    // leaves them to it: reading them inside the write would count the list
    // whole under the write's lock, and the count takes the QSO in anyway.
    bool countingFigures() const { return countingFigures_; }
    void setCountingFigures(bool counting) { countingFigures_ = counting; }
    // Unless multipliers are entered by hand, the QSOs' multiplier credits
    // are cleared when the log opens; true when a QSO held one.
    bool clearAutomaticMultipliers();

    DistanceFigures figures() const { return DistanceFigures(db_, list_.idLlista); }
    DistanceFigures figures(Database::ListFigureSet read) const
    {
        return DistanceFigures(db_, list_.idLlista, std::move(read));
    }

    // The score and statistics panels after the list changed: the kept
    // figures and all that is made of them read under one lock, then the
    // list's record brought in step (`stored` false where it could not be
    // written: the next refresh writes it). Nothing where the figures are to
    // be counted again: each panel then reads them on its own, keeping them.
    struct Panels {
        LiveTotals totals;
        DistanceFigures figures;
        bool stored = true;
        bool held = false;  // the record held the totals as read
    };
    std::optional<Panels> refreshPanels();
    // The two halves of it: the reads, under one lock (the caller's where
    // one is open, so that the panels agree with the rows read with them),
    // and the record brought in step, outside any read lock.
    std::optional<Panels> readPanels() const;
    void storePanels(Panels& read);

    // `PosarTitol`'s texts for the part of the current row.
    struct Title {
        QString text;       // contest - Log de list - own locator
        QString band;       // "144 MHz.", "2.3 GHz", "10 GHz"
        QString gridPropi;  // own square
    };
    // Nothing when the contest has no such part.
    std::optional<Title> title(const QVariant& periode) const;
    // The list's own title where no QSO gives a part (a list without QSOs):
    // that of its earliest part, without a locator when it has no part.
    Title listTitle() const;
    static QString bandCaption(qint64 banda);

    // Parts of the list.
    int partCount() const;
    // The first day of the earliest part and the last of the latest.
    QDate firstDay() const;
    QDate lastDay() const;
    // `CODI GRUP` of the contest's template in Predefinidos.mdb.
    std::optional<int> templateGroup() const;

private:
    Database db_;
    // Held while the list is logged, so that each refresh request and
    // presence write finds Extres.mdb open instead of opening it again.
    Database extres_;
    ContestRules contest_;
    ListRecord list_;
    QString denominacio_;
    QString titol_;
    qint64 banda_ = 0;
    QString usuari_;
    bool estacioCatalana_ = true;
    bool countingFigures_ = false;
    ListTotals totals_;
};

}  // namespace kx
