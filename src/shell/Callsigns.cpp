#include "shell/Callsigns.h"

#include "schema/Database.h"
#include "schema/ProgramFolder.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <unordered_map>

namespace kx {

namespace {

const QString kExtres = QStringLiteral("Extres.mdb");

// What is left of a text after a separator: at most this many characters.
constexpr int kKeptAfterSeparator = 12;

bool isNumber(const QString& s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= '0' && c <= '9'; });
}

// Prefixes looked up by views of the callsign, so the search of every
// leading part allocates nothing.
struct ViewHash {
    using is_transparent = void;
    size_t operator()(QStringView v) const { return qHash(v); }
    size_t operator()(const QString& s) const { return qHash(QStringView(s)); }
};
struct ViewEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return a == b; }
};

struct PrefixTable {
    std::unordered_map<QString, QString, ViewHash, ViewEqual> ids;  // upper-case prefix -> IDPais
    qsizetype longest = 0;
};

struct CataTable {
    QSet<QString> codes;  // upper-case codes of the "CATA" set
};

// Jet sought text keys without regard to case; the keys are kept upper case
// and sought upper case.
PrefixTable loadPrefixes(const Database& db)
{
    PrefixTable t;
    // Read as it comes, row by row: the first QSO logged after the program
    // starts waits for the whole table.
    t.ids.reserve(8192);
    for (Cursor rows = db.cursor(QStringLiteral("SELECT [PREFIX], [IDPais] FROM [DXCC]")); rows.next();) {
        QString prefix = rows.text(0).toUpper();
        if (prefix.isEmpty())
            continue;
        t.longest = std::max(t.longest, prefix.size());
        t.ids.emplace(std::move(prefix), rows.text(1));
    }
    return t;
}

CataTable loadCata(const Database& db)
{
    CataTable t;
    const auto rows = db.select(QStringLiteral("SELECT [MATRICULA], [ID Multiplicador 3] FROM [Multiplicadors Comunidades]"));
    for (const QSqlRecord& r : rows)
        if (r.value(1).toString() == QLatin1String("CATA"))  // the set's name compares with case
            t.codes.insert(r.value(0).toString().toUpper());
    return t;
}

// One table in memory per database file; reading another file replaces it.
// Callers are on the user-interface thread, as every caller of these routines is.
template <class T>
struct Cached {
    QString path;       // of the database read
    QString requested;  // file name it was asked for by, when any
    T table;
    bool loaded = false;

    const T& of(const Database& db, T (*load)(const Database&))
    {
        const QString p = db.path();
        if (!loaded || p != path) {
            loaded = false;
            requested.clear();
            table = load(db);
            path = p;
            loaded = true;
        }
        return table;
    }
    const T& ofFile(const QString& file, T (*load)(const Database&))
    {
        if (loaded && file == requested)
            return table;
        const T& t = of(Database::openFile(file), load);
        requested = file;
        return t;
    }
};

Cached<PrefixTable>& prefixCache()
{
    static Cached<PrefixTable> c;
    return c;
}

Cached<CataTable>& cataCache()
{
    static Cached<CataTable> c;
    return c;
}

// The reference database of the program folder, found again only when the
// folder changes (a network connection points it at another station's).
QString extresFile()
{
    static QString folder;
    static QString file;
    const QString now = ProgramFolder::path();
    if (file.isEmpty() || now != folder) {
        folder = now;
        file = ProgramFolder::file(kExtres);
    }
    return file;
}

QString longestPrefix(const PrefixTable& t, const QString& text)
{
    const QString upper = text.toUpper();
    for (qsizetype len = std::min(upper.size(), t.longest); len > 0; --len) {
        const auto it = t.ids.find(QStringView(upper).left(len));
        if (it != t.ids.end())
            return it->second;
    }
    return {};
}

}  // namespace

QString IndicatiuNet(const QString& indicatiu, bool reduir)
{
    QString s = indicatiu.toUpper();

    qsizetype i = s.indexOf(QLatin1String("-P"));
    if (i >= 0)
        s[i] = QChar('/');

    // A portable mark written before the district digit: /P3 means /3.
    if (s.contains(QLatin1String("/P"))) {
        for (char16_t d = u'0'; d <= u'9'; ++d) {
            const char16_t mark[] = {u'/', u'P', d};
            i = s.indexOf(QStringView(mark, 3));
            if (i >= 0) {
                s[i + 1] = QChar(d);
                s[i + 2] = QChar(' ');
            }
        }
    }

    for (QChar sep : {QChar(' '), QChar('.'), QChar('-'), QChar(','), QChar(';'), QChar(':')}) {
        while ((i = s.indexOf(sep)) >= 0) {
            s.remove(i, 1);
            if (s.size() > i + kKeptAfterSeparator)
                s.truncate(i + kKeptAfterSeparator);
        }
    }

    if (reduir) {
        while ((i = s.indexOf(QChar('/'))) >= 0) {
            const qsizetype after = std::min<qsizetype>(s.size() - i - 1, kKeptAfterSeparator);
            if (i > after) {
                s.truncate(i);
            } else {
                s.remove(0, i + 1);
                s.truncate(after);
            }
        }
    }
    return s;
}

QString IndicatiuNet(QString* indicatiu, bool reduir)
{
    *indicatiu = IndicatiuNet(*indicatiu, reduir);
    return *indicatiu;
}

CountryLookup countryLookup(const QString& indicatiu)
{
    if (indicatiu.isEmpty())
        return {};
    const QStringList parts = indicatiu.split(QChar('/'));

    if (parts.size() == 1) {
        // The Spanish entities keep fixed ids: the statistics select on them.
        static const struct {
            const char* a;
            const char* b;
            const char* id;
        } spanish[] = {{"EA6", "EB6", "EA6"}, {"EA8", "EB8", "EA8"}, {"EA9", "EB9", "EA9"}, {"EA", "EB", "EA"}};
        for (const auto& e : spanish)
            if (indicatiu.startsWith(QLatin1String(e.a)) || indicatiu.startsWith(QLatin1String(e.b)))
                return {QString::fromLatin1(e.id), {}};
        return {{}, indicatiu};
    }
    if (parts.size() > 3)
        return {};

    QString prefix;
    QString other;
    if (parts.size() == 2) {
        const bool firstIsBase = parts[0].size() >= parts[1].size();
        const QString& base = firstIsBase ? parts[0] : parts[1];
        other = firstIsBase ? parts[1] : parts[0];
        qsizetype d = base.size() - 1;
        while (d >= 0 && !(base.at(d) >= '0' && base.at(d) <= '9'))
            --d;
        prefix = d >= 0 ? base.left(d) : QString();
    } else {
        prefix = parts[0];
        other = parts[2];
    }

    // "M" in front of a callsign is the United Kingdom, behind it the mobile mark.
    if (other == QLatin1String("M") && parts[0] == QLatin1String("M"))
        other = QStringLiteral("G");
    if (isNumber(other))
        prefix += other;
    else if (other != QLatin1String("P") && other != QLatin1String("M") && other != QLatin1String("MM"))
        prefix = other;
    return {{}, prefix};
}

QString QuinPais(const QString& indicatiu, const Database& extres)
{
    const CountryLookup l = countryLookup(indicatiu);
    if (!l.fixedId.isEmpty() || l.searchText.isEmpty())
        return l.fixedId;
    return longestPrefix(prefixCache().of(extres, loadPrefixes), l.searchText);
}

QString QuinPais(const QString& indicatiu)
{
    const CountryLookup l = countryLookup(indicatiu);
    if (!l.fixedId.isEmpty() || l.searchText.isEmpty())
        return l.fixedId;
    return longestPrefix(prefixCache().ofFile(extresFile(), loadPrefixes), l.searchText);
}

bool EsMultiCata(const QString& clau, const Database& extres)
{
    return cataCache().of(extres, loadCata).codes.contains(clau.toUpper());
}

bool EsMultiCata(const QString& clau)
{
    return cataCache().ofFile(extresFile(), loadCata).codes.contains(clau.toUpper());
}

void forgetReferenceTables()
{
    prefixCache() = {};
    cataCache() = {};
}

}  // namespace kx
