#include "contest/WizardFinish.h"

#include "schema/ProgramFolder.h"

#include <QSaveFile>
#include <QSqlRecord>

namespace kx {

namespace {

const QString kHolder = QStringLiteral(
    "SELECT [NOM], [DIRECCIO], [POBLACIO], [PAIS], [E-MAIL] FROM [Dades generals] WHERE [NUM CONTEST] = ?");

}  // namespace

WizardFinish::WizardFinish(Database db, int numContest, bool isNew, DefinitionSnapshot before)
    : db_(std::move(db)), numContest_(numContest), isNew_(isNew), before_(std::move(before))
{
}

QList<ChangeItem> WizardFinish::finish(int idioma) const
{
    if (isNew_) {
        // Only a convenience for the next contest: a file that cannot be
        // written costs the user nothing of this one.
        writeDefaultHolder(db_, numContest_, ProgramFolder::file(QStringLiteral("Default.txt")));
        return {};
    }
    return changes(idioma);
}

QList<ChangeItem> WizardFinish::changes(int idioma) const
{
    QList<ChangeItem> items;
    if (before_.isEmpty())
        return items;
    for (DefinitionChange change : changesBetween(before_, DefinitionSnapshot::take(db_, numContest_)))
        items << changeItem(change, idioma);
    return items;
}

bool WizardFinish::writeDefaultHolder(const Database& db, int numContest, const QString& path)
{
    const QList<QSqlRecord> rows = db.select(kHolder, {numContest});
    if (rows.isEmpty())
        return false;
    QString text;
    for (int i = 0; i < 5; ++i) {
        // A line break inside a field would shift the lines after it.
        QString field = rows.first().value(i).toString();
        field.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        text += field + QStringLiteral("\r\n");
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

}  // namespace kx
