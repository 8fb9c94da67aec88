/*
 * Keeps rows of a table or query in memory and lets the caller walk, read, search and change them
 * through one current position. rows_ holds the rows and pos_ the index of the current one. A
 * table's rows are read by ensureLoaded() when first needed, and seek() puts the rows it finds in
 * their place. addNew() or edit() must come before setValue(), which gathers fields in changes_;
 * update() writes them and reads the row back, so rows_ shows what the database stored, defaults
 * included.
 */
#include "schema/Recordset.h"

#include <QSqlField>

namespace kx {

namespace {
// SQLite leaves a hidden rowid out of "SELECT *", so it is selected under this alias, by which
// keyOf() finds it again.
const QString kRowid = QStringLiteral("__kx_rowid");

// Gives the field as the table spells it, or an empty string when none matches.
QString realName(const QStringList& fields, const QString& field)
{
    for (const QString& f : fields)
        if (f.compare(field, Qt::CaseInsensitive) == 0)
            return f;
    return {};
}
}  // namespace

// Const because the reading methods call it; rows_ and loaded_ are mutable for that reason.
// Clearing loaded_ is how other methods ask for a fresh read.
void Recordset::ensureLoaded() const
{
    if (loaded_)
        return;
    if (!db_.isValid())
        throw DbError(QStringLiteral("Recordset without a database"));
    const QString select = keyField_ == QLatin1String("rowid") ? "SELECT rowid AS " + kRowid + ", * FROM "
                                                                 : QStringLiteral("SELECT * FROM ");
    QStringList order;
    // A table without a primary key has no fields to look up under "PrimaryKey", so it is sorted
    // by its key column alone.
    const bool keyless = index_.compare(QLatin1String("PrimaryKey"), Qt::CaseInsensitive) == 0
        && db_.primaryKey(base_).isEmpty();
    const QStringList idx = keyless ? QStringList() : db_.indexFields(base_, index_);
    for (const QString& f : idx)
        order << bracket(f);
    // The key column comes last to settle ties, so rows with equal index fields come in the same
    // order at each load.
    order << (keyField_ == QLatin1String("rowid") ? QStringLiteral("rowid") : bracket(keyField_));
    rows_ = db_.select(select + bracket(base_) + " ORDER BY " + order.join(','));
    loaded_ = true;
}

int Recordset::count() const
{
    ensureLoaded();
    return rows_.size();
}

bool Recordset::eof() const
{
    ensureLoaded();
    // On an empty set eof() and bof() are both true, whatever pos_ is.
    return pos_ >= rows_.size() || rows_.isEmpty();
}

bool Recordset::bof() const
{
    ensureLoaded();
    return pos_ < 0 || rows_.isEmpty();
}

void Recordset::moveFirst()
{
    ensureLoaded();
    pos_ = 0;
}

void Recordset::moveLast()
{
    ensureLoaded();
    pos_ = rows_.isEmpty() ? 0 : rows_.size() - 1;
}

void Recordset::moveNext()
{
    ensureLoaded();
    // Stops one past the last row: with 3 rows pos_ goes from 2 to 3 and stays there.
    if (pos_ < rows_.size())
        ++pos_;
}

void Recordset::movePrevious()
{
    ensureLoaded();
    // Stops at -1, the place before the first row, where bof() is true.
    if (pos_ >= 0)
        --pos_;
}

void Recordset::moveTo(int position)
{
    ensureLoaded();
    // The position is not checked here; requireCurrent() throws when a row is then asked for.
    pos_ = position;
}

void Recordset::requireCurrent() const
{
    ensureLoaded();
    if (pos_ < 0 || pos_ >= rows_.size())
        throw DbError(QStringLiteral("No current record in %1").arg(base_.isEmpty() ? sql_ : base_));
}

const QSqlRecord& Recordset::record() const
{
    requireCurrent();
    return rows_.at(pos_);
}

QVariant Recordset::value(const QString& field) const
{
    // Pending values hide the stored ones. A new row has no stored values yet, so a field not set
    // so far reads as Null instead of coming from the row at pos_.
    if (mode_ != Mode::None) {
        for (auto it = changes_.constBegin(); it != changes_.constEnd(); ++it)
            if (it.key().compare(field, Qt::CaseInsensitive) == 0)
                return it.value();
        if (mode_ == Mode::Add)
            return {};
    }
    const QSqlRecord& r = record();
    const int i = r.indexOf(field);
    if (i < 0)
        throw DbError(QStringLiteral("No field %1 in %2").arg(field, base_.isEmpty() ? sql_ : base_));
    return r.value(i);
}

QString Recordset::text(const QString& field) const
{
    const QVariant v = value(field);
    return v.isNull() ? QString() : v.toString();
}

qint64 Recordset::integer(const QString& field) const
{
    return value(field).toLongLong();
}

double Recordset::real(const QString& field) const
{
    return value(field).toDouble();
}

bool Recordset::flag(const QString& field) const
{
    // Both 1 and -1 count as true.
    return value(field).toInt() != 0;
}

QDate Recordset::date(const QString& field) const
{
    return dateFromDb(value(field));
}

QTime Recordset::time(const QString& field) const
{
    return timeFromDb(value(field));
}

void Recordset::setIndex(const QString& name)
{
    if (!tableMode_)
        throw DbError(QStringLiteral("Only a table recordset has indexes"));
    db_.indexFields(base_, name);  // refuses an unknown index now, not at the seek
    index_ = name;
    // The next access reads the table in the new order. pos_ keeps its number, not its row.
    loaded_ = false;
}

bool Recordset::seek(const QString& op, const QVariantList& key)
{
    if (!tableMode_)
        throw DbError(QStringLiteral("Only a table recordset can seek"));
    static const QStringList ops = {"=", "<=", ">=", "<", ">"};
    if (!ops.contains(op))
        throw DbError(QStringLiteral("Unknown seek operator %1").arg(op));
    const QStringList idx = db_.indexFields(base_, index_);
    // A key may cover just the leading fields: on an index of three, one or two values are
    // accepted too.
    if (key.isEmpty() || key.size() > idx.size())
        throw DbError(QStringLiteral("Seek on %1 takes 1 to %2 values").arg(index_).arg(idx.size()));

    QStringList cols;
    for (int i = 0; i < key.size(); ++i)
        cols << bracket(idx.at(i));
    QString where;
    if (op == QLatin1String("=")) {
        QStringList terms;
        for (const QString& c : cols)
            terms << c + " = ?";
        where = terms.join(QStringLiteral(" AND "));
    } else {
        // Row values compare field by field from the left: (a,b) >= (3,5) takes in (3,6) and (4,0)
        // but not (3,4). Separate terms joined by AND would lose (4,0).
        QStringList marks(key.size(), QStringLiteral("?"));
        where = '(' + cols.join(',') + ") " + op + " (" + marks.join(',') + ')';
    }
    // Sorting downwards puts the nearest lower row first. Among 10, 20 and 30, "<=" with 25 gives
    // 20, while ">=" sorts upwards and gives 30.
    const bool descending = op.startsWith('<');
    QStringList order;
    for (const QString& f : idx)
        order << bracket(f) + (descending ? " DESC" : "");
    const QString keyCol = keyField_ == QLatin1String("rowid") ? QStringLiteral("rowid") : bracket(keyField_);
    order << keyCol + (descending ? " DESC" : "");
    const QString select = keyField_ == QLatin1String("rowid") ? "SELECT rowid AS " + kRowid + ", * FROM "
                                                                 : QStringLiteral("SELECT * FROM ");
    QString sql = select + bracket(base_) + " WHERE " + where + " ORDER BY " + order.join(',');
    if (op != QLatin1String("="))
        sql += QStringLiteral(" LIMIT 1");
    // From here count() and the moves see just the rows found, until requery() or setIndex()
    // brings the table back.
    rows_ = db_.select(sql, key);
    loaded_ = true;
    pos_ = 0;
    noMatch_ = rows_.isEmpty();
    return !noMatch_;
}

void Recordset::addNew()
{
    if (!editable_)
        throw DbError(QStringLiteral("This recordset cannot be changed"));
    // pos_ does not move, neither here nor when update() inserts the row; moveToLastModified()
    // goes to it.
    changes_.clear();
    mode_ = Mode::Add;
}

void Recordset::edit()
{
    if (!editable_)
        throw DbError(QStringLiteral("This recordset cannot be changed"));
    requireCurrent();
    changes_.clear();
    mode_ = Mode::Edit;
}

void Recordset::setValue(const QString& field, const QVariant& value)
{
    if (mode_ == Mode::None)
        throw DbError(QStringLiteral("Set %1 outside addNew or edit").arg(field));
    // With the table's own spelling as the hash key, setting "call" and then "CALL" leaves one
    // entry holding the later value.
    const QString name = realName(db_.fields(base_), field);
    if (name.isEmpty())
        throw DbError(QStringLiteral("No field %1 in %2").arg(field, base_));
    changes_.insert(name, value);
}

void Recordset::cancelUpdate()
{
    changes_.clear();
    mode_ = Mode::None;
}

qint64 Recordset::keyOf(const QSqlRecord& r) const
{
    return r.value(keyField_ == QLatin1String("rowid") ? kRowid : keyField_).toLongLong();
}

QSqlRecord Recordset::readRow(qint64 key) const
{
    // For a view the row is read from the view, so it has the same columns as its neighbours in
    // rows_, though the write went to base_.
    const QString source = readSource_.isEmpty() ? base_ : readSource_;
    const bool rowid = keyField_ == QLatin1String("rowid");
    const QString sql = (rowid ? "SELECT rowid AS " + kRowid + ", * FROM " : QStringLiteral("SELECT * FROM "))
        + bracket(source) + " WHERE " + (rowid ? QStringLiteral("rowid") : bracket(keyField_)) + " = ?";
    const QList<QSqlRecord> rows = db_.select(sql, {key});
    if (rows.isEmpty())
        throw DbError(QStringLiteral("The record of %1 is gone").arg(base_));
    return rows.first();
}

void Recordset::update()
{
    if (mode_ == Mode::None)
        throw DbError(QStringLiteral("Update without addNew or edit"));
    QStringList names;
    QVariantList values;
    // The hash has no fixed order, so names and values are filled in one pass to keep them in
    // step.
    for (auto it = changes_.constBegin(); it != changes_.constEnd(); ++it) {
        names << bracket(it.key());
        values << it.value();
    }
    const QString keyCol = keyField_ == QLatin1String("rowid") ? QStringLiteral("rowid") : bracket(keyField_);
    if (mode_ == Mode::Add) {
        if (names.isEmpty()) {
            // SQL has no INSERT with an empty column list, hence a form of its own.
            db_.exec("INSERT INTO " + bracket(base_) + " DEFAULT VALUES");
        } else {
            QStringList marks(names.size(), QStringLiteral("?"));
            db_.exec("INSERT INTO " + bracket(base_) + " (" + names.join(',') + ") VALUES (" + marks.join(',') + ')',
                     values);
        }
        // In a set already read, the new row goes to the end, whatever the index order.
        lastModified_ = db_.lastInsertId();
        // A table not yet read stays unread: adding must not cost a full scan.
        if (loaded_)
            rows_ << readRow(lastModified_);
    } else {
        const qint64 key = keyOf(record());
        if (!names.isEmpty()) {
            QStringList sets;
            for (const QString& n : names)
                sets << n + " = ?";
            // The key is bound last because its mark stands in the WHERE clause, after those of
            // the SET list.
            values << key;
            // Nothing changed means the row is gone or a trigger dropped the write.
            if (db_.exec("UPDATE " + bracket(base_) + " SET " + sets.join(',') + " WHERE " + keyCol + " = ?", values) == 0)
                throw DbError(QStringLiteral("The record of %1 was not changed").arg(base_));
        }
        // The row is read back by its old key: a changed integer key moves it.
        qint64 newKey = key;
        // If the key itself was changed from 7 to 9, the row must now be looked for under 9.
        for (auto it = changes_.constBegin(); it != changes_.constEnd(); ++it)
            if (keyField_ != QLatin1String("rowid") && it.key().compare(keyField_, Qt::CaseInsensitive) == 0)
                newKey = it.value().toLongLong();
        // The row keeps its place in rows_ even when an index field changed; requery() sorts it
        // anew.
        rows_[pos_] = readRow(newKey);
        lastModified_ = newKey;
    }
    // An exception before this point leaves the edit pending, so the caller can still call
    // cancelUpdate().
    changes_.clear();
    mode_ = Mode::None;
}

void Recordset::remove()
{
    if (!editable_)
        throw DbError(QStringLiteral("This recordset cannot be changed"));
    requireCurrent();
    const QString keyCol = keyField_ == QLatin1String("rowid") ? QStringLiteral("rowid") : bracket(keyField_);
    db_.exec("DELETE FROM " + bracket(base_) + " WHERE " + keyCol + " = ?", {keyOf(record())});
    // Done after the DELETE, so a delete that throws leaves the row in the set. Removing the last
    // of 5 rows leaves pos_ at 4 with 4 rows, which is eof().
    rows_.removeAt(pos_);
    mode_ = Mode::None;
    changes_.clear();
}

void Recordset::moveToLastModified()
{
    if (!loaded_) {
        rows_ = {readRow(lastModified_)};
        loaded_ = true;
        pos_ = 0;
        return;
    }
    // The row can be absent, for instance when a later seek() found other rows.
    for (int i = 0; i < rows_.size(); ++i)
        if (keyOf(rows_.at(i)) == lastModified_) {
            pos_ = i;
            return;
        }
    throw DbError(QStringLiteral("The last changed record of %1 is not in this set").arg(base_));
}

void Recordset::requery()
{
    // For a table this also ends the narrowing by seek(), but index_ and its order stay. A pending
    // edit is dropped in both cases.
    if (tableMode_) {
        loaded_ = false;
        ensureLoaded();
    } else {
        rows_ = db_.select(sql_, params_);
    }
    pos_ = 0;
    mode_ = Mode::None;
    changes_.clear();
}

}  // namespace kx
