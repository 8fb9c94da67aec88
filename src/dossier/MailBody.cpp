/*
 * Builds the subject and body of a dossier mail by appending to one string, list after list and
 * section after section. The same code serves plain text and HTML: mailBody picks the line end and
 * a text function at the start, and the rest of the body is written through these two. It only
 * formats the ContestDossier and ListDossier values it is given and reads neither database nor
 * program state.
 */
#include "dossier/MailBody.h"

#include "shell/Formats.h"

#include <functional>

namespace kx::dossier {

namespace {

// Seven squares or countries to a line.
void sevenToALine(QString& body, const QList<Entry>& entries, const QString& end,
                  const std::function<QString(const QString&)>& text)
{
    // Counting before the test puts a line end after the 7th and 14th entry, not before the first:
    // eight entries give a full line and one more entry on the next.
    int k = 0;
    for (const Entry& e : entries) {
        body += text(e.key) + QStringLiteral(" (") + QString::number(e.quants) + QStringLiteral(")  ");
        if (++k % 7 == 0)
            body += end;
    }
    // The first line end closes an unfinished line and the second leaves an empty one. After
    // exactly seven entries the loop has already ended the line, so one more empty line appears.
    body += end + end;
}

}  // namespace

QString mailSubject(const ContestDossier& contest, int idioma)
{
    // Language 0 gives the Spanish word and any other value the Catalan one.
    return (idioma == 0 ? QStringLiteral("Resumen ") : QStringLiteral("Resum ")) + contest.denominacio;
}

QString mailBody(const ContestDossier& contest, const QList<ListDossier>& lists, const Sections& sections, bool html)
{
    const QString end = html ? QStringLiteral("<br>") : QStringLiteral("\r\n");
    // Leaves plain text untouched, so database texts can pass through it in both formats without a
    // test at each place.
    const auto text = [html](const QString& t) { return html ? htmlText(t) : t; };
    const auto grouped = [](const QVariant& v) { return formatNumber(v.toDouble(), u"#,###"); };
    QString body;
    if (html)
        body += QStringLiteral("<html><head><meta http-equiv=Content-Type content=text/html; charset=iso-8859-1>"
                               "</head><body bgcolor=#FFFFFF>");
    // The underline is as long as the raw name, not its escaped form: "A&B" gets three signs in
    // both formats.
    body += text(contest.denominacio) + end + QString(contest.denominacio.size(), QLatin1Char('=')) + end + end;
    for (const ListDossier& l : lists) {
        body += text(l.titol) + end + QString(l.titol.size(), QLatin1Char('-')) + end;
        for (const Location& p : l.places) {
            QString place = p.locator + QStringLiteral(" - ") + p.nom;
            // A height of zero or less is left out: a place at 950 reads "locator - name - 950
            // m.", one at 0 ends after the name.
            if (p.altitud > 0)
                place += QStringLiteral(" - ") + formatNumber(double(p.altitud), u"#,###") + QStringLiteral(" m.");
            body += QStringLiteral("QTH          : ") + text(place) + end;
        }
        if (sections.summary) {
            body += QStringLiteral("QSOs         : ") + formatNumber(double(l.qsoRecords), u"#,##0") + end
                + QStringLiteral("Duplicados   : ") + QString::number(l.repetits) + end
                + QStringLiteral("Nulos        : ") + QString::number(l.nuls) + end;
            // The longest contact is optional and its line is skipped when absent. This reads
            // `longest`, while printSummary reads `bestDx`, so a change to one does not reach the
            // other output.
            if (l.longest)
                body += QStringLiteral("Best DX      : ") + text(l.longest->indicatiu) + QStringLiteral(" in ")
                    + text(l.longest->locator) + QStringLiteral(" at ") + grouped(l.longest->qrb)
                    + QStringLiteral(" Kms.") + end + end;
            const QString final = formatNumber(double(l.puntuacioFinal), u"#,###");
            // Without multipliers only the final score is shown. Otherwise points and multipliers
            // come first, as in "500 puntos X 12 multip. = ", and the final score after them is
            // the stored value, not a product worked out here.
            if (l.multiplicadors == 0)
                body += QStringLiteral("PUNTUACION   : ") + final + end;
            else
                body += QStringLiteral("PUNTUACION   : ") + formatNumber(double(l.sumaPunts), u"#,###")
                    + QStringLiteral(" puntos X ") + QString::number(l.multiplicadors) + QStringLiteral(" multip. = ")
                    + final + QStringLiteral(" puntos.") + end + end;
        }
        if (sections.top10 && l.qsoRecords > 0) {
            body += end + QStringLiteral("Top 10 DX") + end + QStringLiteral("---------") + end;
            int rank = 0;
            // Call signs go through formatText before text(), so the pattern is applied to the raw
            // characters and not to HTML entities.
            for (const DxQso& q : l.top10)
                body += QStringLiteral("\t") + formatText(QString::number(++rank), u"@@") + QStringLiteral(". ")
                    + text(formatText(q.indicatiu, u"!@@@@@@@@@@@@")) + QStringLiteral("  ") + text(q.locator)
                    + QStringLiteral("  ") + grouped(q.qrb) + QStringLiteral(" Kms.  ") + formatDate(q.data)
                    + QStringLiteral("  ") + formatTime(q.hora) + end;
            body += end + end;
        }
        QList<Entry> squares;
        // Entries without a locator are dropped before counting, so the number in the heading
        // agrees with the entries listed: five entries with one empty key give 4.
        for (const Entry& e : l.squares)
            if (!e.key.isEmpty())
                squares.append(e);
        if (sections.squares && !squares.isEmpty()) {
            body += QStringLiteral("Locators trabajados    : ") + QString::number(squares.size()) + end
                + QStringLiteral("------------------------") + end;
            sevenToALine(body, squares, end, text);
        }
        // Unlike the squares, countries with an empty key are neither dropped nor left out of the
        // count.
        if (sections.countries && !l.countries.isEmpty()) {
            body += QStringLiteral("DXCC trabajados    : ") + QString::number(l.countries.size()) + end
                + QStringLiteral("------------------------") + end;
            sevenToALine(body, l.countries, end, text);
        }
        // The heading appears even when there are no districts, and the entries run on without a
        // break after seven.
        if (sections.districts) {
            body += QStringLiteral("Distritos EA : ") + end + QStringLiteral("--------------") + end;
            for (const Entry& e : l.districts)
                body += e.key + QStringLiteral(" (") + QString::number(e.quants) + QStringLiteral(")  ");
            body += end + end;
        }
        if (sections.bands && !l.bands.isEmpty()) {
            body += QStringLiteral("Distancias : ") + end + QStringLiteral("------------") + end;
            for (const DistanceBand& b : l.bands)
                body += QStringLiteral("\t") + b.mensa + QStringLiteral(" (") + QString::number(b.quants)
                    + QStringLiteral(")") + end;
        }
        if (sections.log && !l.log.isEmpty()) {
            body += end + QStringLiteral("Log de QSO's") + end + QStringLiteral("------------") + end;
            const QString bar = QStringLiteral(" | ");
            for (const LogRow& r : l.log) {
                // A repeated contact shows "Repe." even if it is also null, because that flag is
                // tested first. Points appear only when neither flag is set.
                const QString status = r.repetit ? QStringLiteral("Repe.")
                    : r.nul                      ? QStringLiteral("Nulo")
                                                 : formatNumber(double(r.punts), u"#,##0");
                body += QStringLiteral("| ") + formatDate(r.data) + bar + formatTime(r.hora) + bar
                    + text(formatText(r.indicatiu, u"!@@@@@@@@@@@@")) + bar
                    + text(formatText(r.rstEnviat, u"!@@@") + formatText(r.controlEnviat, u"@@@@")) + bar
                    + text(formatText(r.rstRebut, u"!@@@") + formatText(r.controlRebut, u"@@@@")) + bar
                    + text(formatText(r.locator, u"@@@@@@")) + bar + formatText(status, u"@@@@@@@") + bar + end;
            }
        }
        // Keeps the next list apart whichever sections were written; with none ticked, a list
        // still has its title and places.
        body += end + end;
    }
    if (html)
        body += QStringLiteral("</body></html>");
    return body;
}

}  // namespace kx::dossier
