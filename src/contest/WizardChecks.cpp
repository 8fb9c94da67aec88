/*
 * Turns texts typed in the contest wizard into values and decides whether its tabs may be left.
 * The first half tidies and parses numbers, dates, times and captions; the second half runs the
 * checks and builds their messages in Spanish and Catalan. Nothing is shown or stored here: a
 * check hands back a message for the window, and an empty optional means the input was accepted.
 * For the parts grid, a cell goes through a normalise function before gridDate or gridTime, which
 * refuse what is still malformed. Functions keep no state between calls, but the locator checks
 * can rewrite the string they are given.
 */
#include "contest/WizardChecks.h"

#include "shell/Callsigns.h"
#include "shell/Locators.h"

#include <QLocale>
#include <QRegularExpression>

namespace kx {

// The caller's own string is handed on by pointer, so it can come back rewritten. Code that must
// keep the typed text has to pass a copy, as checkGeneralData does for the part locators.
bool locatorOk(QString& locator)
{
    return LocatorCorrecte(&locator);
}

QString cleanCallsign(const QString& typed, bool reduce)
{
    return IndicatiuNet(typed, reduce);
}

std::optional<double> numericValue(const QString& text)
{
    QString t = text.trimmed();
    t.replace(',', '.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

double leadingNumber(const QString& text)
{
    // Takes an optional sign and then digits with an optional fraction, or a fraction alone. "12,5
    // km" gives 12.5 and ",5" gives 0.5, but "km 12" has no number at its start and gives 0.
    // Exponents are not taken, so "1e3" gives 1.
    static const QRegularExpression lead(QStringLiteral(R"(^\s*([+-]?(?:\d+(?:[.,]\d*)?|[.,]\d+)))"));
    const QRegularExpressionMatch m = lead.match(text);
    if (!m.hasMatch())
        return 0;
    QString n = m.captured(1);
    n.replace(',', '.');
    return n.toDouble();
}

QString numberText(const QVariant& value)
{
    // A null column leaves the box empty, so it can be told from a stored zero, which is written
    // "0".
    if (value.isNull())
        return {};
    // Twelve significant digits hide binary rounding noise, so 0.1 stays "0.1". Format 'g' also
    // drops trailing zeros, and it turns to exponent form once the whole part needs more than
    // twelve digits.
    return QString::number(value.toDouble(), 'g', 12);
}

// The band comes in MHz and the limits choose the unit and precision: 1296 gives "1296 MHz", 5700
// gives 5.7 GHz with one decimal, and 10368 is rounded to "10 GHz". The value 9000 already falls
// in the rounded branch.
QString bandText(qint64 banda)
{
    if (banda < 1500)
        return QString::number(banda) + QStringLiteral(" MHz");
    if (banda < 9000)
        return QLocale().toString(banda / 1000.0, 'f', 1) + QStringLiteral(" GHz");
    return QLocale().toString(qRound64(banda / 1000.0)) + QStringLiteral(" GHz");
}

namespace {
QString modePart(const QString& mode)
{
    return mode == QLatin1String("<Todos>") ? QString() : ' ' + mode;
}
}  // namespace

QString listTitleFromBox(const QString& callsign, qint64 banda, const QString& mode)
{
    return callsign + QStringLiteral(" - ") + bandText(banda) + QStringLiteral(". ") + modePart(mode);
}

// The band stays a plain MHz number here: 10368 gives "10368 Mhz. " where listTitleFromBox writes
// "10 GHz. ". The same list can therefore carry either form, depending on which control wrote its
// title last.
QString listTitleFromCombo(const QString& callsign, qint64 banda, const QString& mode)
{
    return callsign + QStringLiteral(" - ") + QString::number(banda) + QStringLiteral(" Mhz. ") + modePart(mode);
}

QString normaliseDateCell(const QString& typed)
{
    const bool separated = typed.contains('/') || typed.contains('-') || typed.contains('.');
    // Only the length is tested, so letters pass here and are refused later by gridDate. With
    // eight characters the last two are taken as the year: "05042008" becomes "05/04/08", and
    // gridDate then picks the century.
    if (!separated && (typed.size() == 6 || typed.size() == 8))
        return typed.left(2) + '/' + typed.mid(2, 2) + '/' + typed.right(2);
    if (typed.contains('.')) {
        QString t = typed;
        return t.replace('.', '/');
    }
    return typed;
}

QString normaliseTimeCell(const QString& typed)
{
    QString t = typed;
    // Only the first dot becomes a colon. A colon, whether typed or placed here, ends the
    // rewriting, so "9.30" is not split again by length.
    const qsizetype dot = t.indexOf('.');
    if (dot >= 0)
        t[dot] = ':';
    if (!t.contains(':')) {
        if (t.size() == 4)
            return t.left(2) + ':' + t.right(2);
        if (t.size() == 3)
            return t.left(1) + ':' + t.right(2);
    }
    // Other lengths, such as "12", come back as typed and without a colon, which gridTime refuses.
    return t;
}

QDate gridDate(const QString& text)
{
    // Day comes first, with slash or hyphen as separator. The year must have two or four digits;
    // three do not match.
    static const QRegularExpression dmy(QStringLiteral(R"(^\s*(\d{1,2})[/-](\d{1,2})[/-](\d{2}|\d{4})\s*$)"));
    const QRegularExpressionMatch m = dmy.match(text);
    if (!m.hasMatch())
        return {};
    int year = m.captured(3).toInt();
    // Two-digit years fall in 1930..2029, as the system's date reading did.
    if (m.captured(3).size() == 2)
        year += year < 30 ? 2000 : 1900;
    // The pattern checks only the shape. QDate checks the calendar, so "31/02/08" matches and
    // still gives an invalid date.
    return QDate(year, m.captured(2).toInt(), m.captured(1).toInt());
}

QTime gridTime(const QString& text)
{
    static const QRegularExpression hm(QStringLiteral(R"(^\s*(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*$)"));
    const QRegularExpressionMatch m = hm.match(text);
    if (!m.hasMatch())
        return {};
    // When the seconds are not typed their capture is empty and toInt gives 0. Out-of-range values
    // such as "25:00" match the pattern but make an invalid QTime.
    return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

// An invalid date becomes an empty cell. The two-digit year reads back unchanged through gridDate
// only for years 1930 to 2029.
QString gridDateText(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yy")) : QString();
}

QString gridTimeText(const QTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("hh:mm")) : QString();
}

namespace {

WizardMessage error(const QString& es, const QString& ca)
{
    return {es, ca, QStringLiteral("Error"), QStringLiteral("Error"), WizardMessage::Icon::Exclamation, true};
}

// Under these codes an entrant of category INTERNACIONAL passes no matrícula, which
// checkGeneralData uses to waive that check.
bool isInternationalTemplate(int codi)
{
    return codi == 80 || codi == 105 || codi == 106;
}

}  // namespace

std::optional<WizardMessage> checkLocatorBox(QString& locator)
{
    if (locatorOk(locator))
        return std::nullopt;
    return WizardMessage{QStringLiteral("QTH locator erróneo"), QStringLiteral("QTH locator erroni"),
                         QStringLiteral("!!!!!!!"), QStringLiteral("!!!!!!!"), WizardMessage::Icon::Exclamation,
                         true};
}

// Stops at the first failed check, so the result holds at most one error, and focus names the
// control to return to where one is set. The warning is built only after the checks have passed. A
// notice can come together with a warning but not with an error.
GeneralCheck checkGeneralData(const GeneralData& d)
{
    GeneralCheck r;
    // Starts as typed, so a return before the locator check, or a code that skips it, gives the
    // text back unchanged.
    r.locator = d.locator;
    if (d.name.isEmpty()) {
        r.error = error(QStringLiteral("No ha introducido el nombre del concurso"),
                        QStringLiteral("No ha entrat el nom del concurs"));
        return r;
    }
    // Code 1 has its locators checked part by part below instead. Code 99 goes through neither
    // check.
    if (d.codi != 99 && d.codi != 1) {
        if (d.locator.isEmpty()) {
            r.error = error(QStringLiteral("No ha introducido su QTH Locator"),
                            QStringLiteral("No ha entrat el seu QTH Locator"));
            r.focus = QStringLiteral("Text2(5)");
            return r;
        }
        if (!locatorOk(r.locator)) {
            r.error = error(QStringLiteral("QTH Locator erróneo"), QStringLiteral("QTH Locator erroni"));
            r.focus = QStringLiteral("Text2(5)");
            return r;
        }
    }
    if (d.codi == 1) {
        for (const auto& [num, loc] : d.partLocators) {
            // Works on a copy because locatorOk may rewrite its argument and the data is const.
            // Only the verdict is used; the corrected spelling of a part's locator is not
            // returned.
            QString l = loc;
            if (l.isEmpty() || !locatorOk(l)) {
                r.error = error(QStringLiteral("Ponga un QTH locator correcto en la parte #") + QString::number(num),
                                QStringLiteral("Posi un QTH locator correcte en la part #") + QString::number(num));
                r.focus = QStringLiteral("DBGrid1");
                return r;
            }
        }
    }
    if (d.category == QLatin1String("<Seleccionar>")) {
        r.error = error(QStringLiteral("Introduzca la categoría en la que participa"),
                        QStringLiteral("Entri la categoría en la que participa"));
        r.focus = QStringLiteral("Combo3");
        return r;
    }
    const bool international = d.category == QLatin1String("INTERNACIONAL");
    // An empty matrícula counts as missing unless both the template and the category waive it.
    // With code 80, INTERNACIONAL may leave it empty but another category may not; with code 5
    // even INTERNACIONAL must fill it in.
    bool missing = d.exchangeMatricula && d.matricula.isEmpty()
        && (!isInternationalTemplate(d.codi) || !international);
    if (d.exchangeMatricula && !d.matricula.isEmpty() && isInternationalTemplate(d.codi) && international) {
        r.notice = WizardMessage{QStringLiteral("Las estaciones INTERNACIONAL no tienen que pasar matrícula"),
                                 QStringLiteral("Las estaciones INTERNACIONAL no tienen que pasar matrícula"),
                                 QStringLiteral("Atención"), QStringLiteral("Atención"),
                                 WizardMessage::Icon::Exclamation, false};
        r.clearMatricula = true;
        missing = false;
    }
    if (missing) {
        r.error = error(QStringLiteral("No ha introducido su matrícula"), QStringLiteral("No ha entrat la seva matrícula"));
        return r;
    }
    // Empty holder data does not block: it goes into warning, and passed() stays true. Each empty
    // value adds its caption as one line, in the language the window shows.
    QString lines;
    const QList<QPair<QString, QString>> important = {
        {d.holderName, d.nameLabel}, {d.address, d.addressLabel}, {d.town, d.townLabel}};
    for (const auto& [value, label] : important)
        if (value.isEmpty())
            lines += QStringLiteral("- ") + label + '\r';
    if (!lines.isEmpty())
        r.warning = WizardMessage{QStringLiteral("No ha introducido estos datos importantes: \r\r") + lines,
                                  QStringLiteral("No ha entrat aquestes dades importants: \r\r") + lines,
                                  QStringLiteral("!!!!!!!"), QStringLiteral("!!!!!!!"),
                                  WizardMessage::Icon::Exclamation, false};
    return r;
}

std::optional<WizardMessage> checkLists(const QList<ListRowState>& rows)
{
    int active = 0;
    for (const ListRowState& row : rows) {
        // Inactive rows may lack a callsign. An empty list of rows also ends with active at 0 and
        // is refused.
        if (!row.active)
            continue;
        ++active;
        if (row.callsign.isEmpty()) {
            const QString mode =
                row.modeCaption == QLatin1String("<Todos>") ? QString() : QStringLiteral(" - ") + row.modeCaption;
            return error(QStringLiteral("No ha introducido el indicativo de ") + row.bandCaption + mode,
                         QStringLiteral("No ha entrat l'indicatiu de ") + row.bandCaption + mode);
        }
    }
    if (active == 0)
        return error(QStringLiteral("No ha activado ninguna lista"), QStringLiteral("No ha activat cap llista"));
    return std::nullopt;
}

// At least one of the three options must be set, and the first failing check decides the message.
// otherCallsigns must leave out the station being edited, or its own stored callsign would count
// as a repeat.
std::optional<WizardMessage> checkSpecialStation(const SpecialStationEntry& e, const QStringList& otherCallsigns)
{
    if (!e.multiplier && !e.fixedPoints && !e.factor)
        return error(QStringLiteral("Indique una opción de esta estación especial"),
                     QStringLiteral("Indiqui una opció d'aquesta estació especial"));
    // The table is keyed on contest and callsign: neither an empty nor a
    // repeated callsign can be stored.
    if (e.callsign.trimmed().isEmpty())
        return error(QStringLiteral("No ha introducido el indicativo de la estación especial"),
                     QStringLiteral("No ha entrat l'indicatiu de l'estació especial"));
    if (otherCallsigns.contains(e.callsign, Qt::CaseInsensitive))
        return error(QStringLiteral("La estación especial ") + e.callsign + QStringLiteral(" ya existe en este concurso"),
                     QStringLiteral("L'estació especial ") + e.callsign + QStringLiteral(" ja existeix en aquest concurs"));
    return std::nullopt;
}

WizardMessage locatorGridMessage()
{
    return error(QStringLiteral("QTH Locator erróneo"), QStringLiteral("QTH Locator erroni"));
}

// The questions from here on carry the question icon and no beep. They only build the text; acting
// on the answer is up to the caller.
WizardMessage deactivateListQuestion(int qsos)
{
    const QString n = QString::number(qsos);
    return {QStringLiteral("Esta lista contiene ") + n + QStringLiteral(" QSOs. ¿Desea eliminarla?"),
            QStringLiteral("Aquesta llista té ") + n + QStringLiteral(" QSOs. Vols esborrar-la?"),
            QStringLiteral("¡Atención!"), QStringLiteral("Atenció!"), WizardMessage::Icon::Question, false};
}

WizardMessage abandonQuestion()
{
    return {QStringLiteral("¿ Desea abandonar la configuración de este concurso ?"),
            QStringLiteral("Vol sortir de la configuració d'aquest concurs ?"), QStringLiteral("¿Abandonar?"),
            QStringLiteral("Sortir?"), WizardMessage::Icon::Question, false};
}

WizardMessage deleteSpecialQuestion()
{
    return {QStringLiteral("¿ Desea borrar esta estación especial ?"),
            QStringLiteral("¿ Desitja esborrar aquesta estació especial ?"), QStringLiteral("Borrar estación especial"),
            QStringLiteral("Esborrar estació especial"), WizardMessage::Icon::Question, false};
}

}  // namespace kx
