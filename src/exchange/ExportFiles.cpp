#include "exchange/ExportFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace kx {

namespace {

// Code points of bytes 0x80 to 0x9F; 0 where Windows-1252 has no character.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

const QString kQsoOrderSerial = QStringLiteral(
    "SELECT * FROM [QSO] WHERE [ID LLISTA] = ? "
    "ORDER BY CAST([CONTROL ENVIAT] AS INTEGER), [CONTROL ENVIAT], [DATA], [HORA], [ID]");
const QString kQsoOrderTime =
    QStringLiteral("SELECT * FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [DATA], [HORA], [ID]");

}  // namespace

ExportError::ExportError(const QString& message) : std::runtime_error(message.toStdString()) {}

QByteArray toWindows1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        char byte = '?';
        for (int i = 0; i < 32; ++i) {
            if (kHigh[i] != 0 && kHigh[i] == u) {
                byte = char(0x80 + i);
                break;
            }
        }
        out.append(byte);
    }
    return out;
}

QString fromWindows1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0)
            out.append(QChar(kHigh[b - 0x80]));
        else
            out.append(QChar(b));
    }
    return out;
}

QByteArray joinLines(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) {
        out += toWindows1252(line);
        out += "\r\n";
    }
    return out;
}

void writeLines(const QString& path, const QStringList& lines)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ExportError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    const QByteArray bytes = joinLines(lines);
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw ExportError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
}

QString fileNamePart(const QString& text)
{
    QString s = text;
    for (QChar& c : s) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0)
            c = QLatin1Char('_');
    }
    return s;
}

QString basePath(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(fileNamePart(name));
}

QString plainNumber(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return v.toString();
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

QString fieldText(const QSqlRecord& r, const QString& field)
{
    const QVariant v = r.value(field);
    return v.isNull() ? QString() : v.toString();
}

ExportSource::ExportSource(Database d, int c) : db(std::move(d)), contest(c)
{
    const auto rows =
        db.select(QStringLiteral("SELECT * FROM [Dades generals] WHERE [NUM CONTEST] = ?"), {contest});
    if (rows.isEmpty())
        throw DbError(QStringLiteral("No contest %1").arg(contest));
    general = rows.first();
}

int ExportSource::exchangeKind() const
{
    return general.value(QStringLiteral("TIPUS DE CONTROLS")).toInt();
}

QString ExportSource::generalText(const QString& field) const
{
    return fieldText(general, field);
}

QList<QSqlRecord> ExportSource::activeLists() const
{
    return db.select(QStringLiteral("SELECT * FROM [Llistes] WHERE [NUM CONTEST] = ? AND [ACTIVA] <> 0 "
                                    "ORDER BY [ID LLISTA]"),
                     {contest});
}

QStringList ExportSource::otherOperators() const
{
    QStringList calls;
    for (const QSqlRecord& r : db.select(
             QStringLiteral("SELECT [INDICATIU] FROM [Altres operadors] WHERE [NUM CONTEST] = ? ORDER BY rowid"),
             {contest}))
        calls << fieldText(r, QStringLiteral("INDICATIU"));
    return calls;
}

QList<QSqlRecord> ExportSource::parts(qint64 idLlista) const
{
    return db.select(QStringLiteral("SELECT * FROM [Periodes] WHERE [NUM LLISTA] = ? ORDER BY rowid"), {idLlista});
}

QList<QSqlRecord> ExportSource::qsos(qint64 idLlista) const
{
    return db.select(exchangeKind() == 1 ? kQsoOrderSerial : kQsoOrderTime, {idLlista});
}

ExportOutcome writeFiles(const QList<PlannedFile>& files, const OverwriteQuestion& ask)
{
    ExportOutcome outcome;
    for (const PlannedFile& file : files) {
        if (QFileInfo::exists(file.path)) {
            if (!ask || !ask(file.path)) {
                outcome.refused = true;
                return outcome;
            }
            QFile::remove(file.path);
        }
        writeLines(file.path, file.lines());
        outcome.written << file.path;
    }
    return outcome;
}

}  // namespace kx
