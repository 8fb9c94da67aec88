#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariant>

#include <optional>

namespace kx {

// The shared callsign and locator routines as the wizard uses them.
bool locatorOk(QString& locator);                       // upper-cases in place
QString cleanCallsign(const QString& typed, bool reduce);

// A message of the wizard in both languages, shown by the window.
struct WizardMessage {
    enum class Icon { Exclamation, Question, Information };
    QString es, ca, titleEs, titleCa;
    Icon icon = Icon::Exclamation;
    bool beep = true;
};

// Texts typed into numeric boxes: a comma counts as the decimal point, so a
// value shown and read back in either writing stays what it was.
std::optional<double> numericValue(const QString& text);
// The number a text starts with, 0 when it starts with none.
double leadingNumber(const QString& text);
// How the wizard writes a stored number into a box: no locale, no needless zeros.
QString numberText(const QVariant& value);

// "144 MHz", "2.3 GHz" (system decimal separator), "10 GHz".
QString bandText(qint64 banda);
// List titles: written from a panel box (band as text) or from the mode box (band in MHz).
QString listTitleFromBox(const QString& callsign, qint64 banda, const QString& mode);
QString listTitleFromCombo(const QString& callsign, qint64 banda, const QString& mode);

// The parts grid turns quick typing into dates and times: "050408" -> "05/04/08",
// "5.4.2008" -> "5/4/2008", "1230" -> "12:30", "930" -> "9:30", "12.30" -> "12:30".
QString normaliseDateCell(const QString& typed);
QString normaliseTimeCell(const QString& typed);
// The grid's texts as values; an invalid result means the cell is refused.
QDate gridDate(const QString& text);
QTime gridTime(const QString& text);
QString gridDateText(const QDate& d);  // "dd/mm/yy"
QString gridTimeText(const QTime& t);  // "hh:mm"

// Checks of the general-data tab, in the order they run.
struct GeneralData {
    int codi = 0;
    QString name, holderName, address, town;
    QString locator;                     // Text2(5)
    QList<QPair<int, QString>> partLocators;  // NUM PERIODE, QTH LOCATOR (code 1)
    QString category;                    // text of Combo3
    bool exchangeMatricula = false;      // Option16 chosen
    QString matricula;                   // Text9
    QString nameLabel, addressLabel, townLabel;  // captions as shown
};
struct GeneralCheck {
    std::optional<WizardMessage> notice;   // shown first, whatever follows
    bool clearMatricula = false;           // Text9 is emptied
    std::optional<WizardMessage> error;    // the check that failed
    QString focus;                         // "Text2(5)", "DBGrid1", "Combo3" or ""
    QString locator;                       // the station locator as stored (upper case)
    std::optional<WizardMessage> warning;  // missing holder data, when all passed
    bool passed() const { return !error; }
};
GeneralCheck checkGeneralData(const GeneralData& d);

// Box validation of Text2(5): nullopt when accepted (text upper-cased in place).
std::optional<WizardMessage> checkLocatorBox(QString& locator);

// Checks of the lists tab.
struct ListRowState {
    bool active = false;
    QString callsign;       // INDICATIU as stored
    QString bandCaption;    // caption of Check1(i)
    QString modeCaption;    // caption of Label4(i)
};
std::optional<WizardMessage> checkLists(const QList<ListRowState>& rows);

// A special station about to be written.
struct SpecialStationEntry {
    QString callsign;
    bool multiplier = false;
    bool fixedPoints = false;  // Option13
    bool factor = false;       // Option14
};
std::optional<WizardMessage> checkSpecialStation(const SpecialStationEntry& e, const QStringList& otherCallsigns);

// The messages the tabs build from one place each.
WizardMessage locatorGridMessage();
WizardMessage deactivateListQuestion(int qsos);
WizardMessage abandonQuestion();
WizardMessage deleteSpecialQuestion();

}  // namespace kx
