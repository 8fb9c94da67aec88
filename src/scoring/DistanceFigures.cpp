#include "scoring/DistanceFigures.h"

#include "scoring/ListFigures.h"

namespace kx {

namespace {

// Of equal distances the QSO entered first is shown: the longest is sought
// down the distance index, and the first key among the QSOs of that
// distance taken as they come, with no sort (a refresh asks at each poll).
// QSOs with no distance are never among them. The key is taken as a value
// (`+`): sought as the least key, it would walk the whole table in key
// order where no QSO has a distance.
const QString kBest = QStringLiteral(
    "SELECT [INDICATIU], [QTH LOCATOR], [QRB] FROM [QSO] WHERE [ID] = "
    "(SELECT min(+[ID]) FROM [QSO] WHERE [ID LLISTA] = ?1 AND [NUL] = 0 AND [REPETIT] = 0 AND [QRB] = "
    "(SELECT max([QRB]) FROM [QSO] WHERE [ID LLISTA] = ?1 AND [NUL] = 0 AND [REPETIT] = 0 AND [QRB] > 0))");

}  // namespace

DistanceFigures::DistanceFigures(Database db, int idLlista) : db_(std::move(db)), idLlista_(idLlista)
{
    keepListFigures();
}

DistanceFigures::DistanceFigures(Database db, int idLlista, Database::ListFigureSet figures)
    : db_(std::move(db)), idLlista_(idLlista), figures_(std::move(figures))
{
    keepListFigures();
}

const Database::ListFigureSet& DistanceFigures::figures() const
{
    if (!figures_)
        figures_ = db_.listFigures(idLlista_);
    return *figures_;
}

std::optional<BestDx> DistanceFigures::MillorDX() const
{
    if (best_)
        return *best_;
    // One row, read off its cursor: a listening station asks at every refresh.
    Cursor r = db_.cursor(kBest, {idLlista_});
    if (!r.next() || r.value(2).toLongLong() == 0) {
        best_.emplace();
        return std::nullopt;
    }
    const QVariant call = r.value(0);
    best_.emplace(BestDx{call.isNull() ? QStringLiteral("<?\?>") : call.toString(), r.value(1).toString(),
                         r.value(2).toLongLong()});
    return *best_;
}

double DistanceFigures::MitjaQSO() const
{
    return meanDistance().value_or(0);
}

std::optional<double> DistanceFigures::meanDistance() const
{
    const double qsos = figures().amount(figure::kDistances);
    if (qsos == 0)
        return std::nullopt;
    return figures().amount(figure::kDistance) / qsos;
}

int DistanceFigures::QuinsQTHs() const
{
    return int(figures().amount(figure::kSquares));
}

int DistanceFigures::QuinsDXCC() const
{
    return int(figures().amount(figure::kCountries));
}

int DistanceFigures::distinctExchanges() const
{
    return int(figures().amount(figure::kExchanges));
}

}  // namespace kx
