/*
 * Turns contest rules and QSO values into key updates, each rule testing for itself whether it
 * applies. Within a result, an absent key means no change, an empty string clears the stored key
 * and text replaces it, so returning {} and returning empty strings are not interchangeable. No
 * state is kept between calls.
 */
#include "log/MultiplierKeys.h"

#include "scoring/ContestKeys.h"

namespace kx::mkeys {

namespace {

bool countsCountries(int codiPredefinit)
{
    return codiPredefinit == 22 || codiPredefinit == 80 || codiPredefinit == 105 || codiPredefinit == 106;
}

}  // namespace

bool isSpanishCountry(const QString& dxcc)
{
    return dxcc == QLatin1String("EA") || dxcc == QLatin1String("EA6") || dxcc == QLatin1String("EA8")
           || dxcc == QLatin1String("EA9");
}

QString withPart(const ContestRules& contest, const QString& key, int periode)
{
    // An empty key stays empty, so clearing a square or locator never leaves a bare part suffix;
    // with repetition on, "JN11" in part 2 becomes "JN11*2".
    if (key.isEmpty() || contest.repetirMultiplicadors != 1)
        return key;
    return key + partSuffix(periode);
}

Keys sixHourAnnulment()
{
    return {QString(""), QString(""), QString("")};
}

Keys revalidation(const ContestRules& contest, const QString& grid, const QString& controlRebut, int periode)
{
    const std::optional<QString> k = multiplierKey(contest, grid, controlRebut, periode);
    // With no key to be formed, the first key is cleared rather than left alone.
    return {k.value_or(QString("")), std::nullopt, std::nullopt};
}

Keys country(const ContestRules& contest, const QString& dxcc, int periode)
{
    // An unknown country is no country: it would make every such QSO one
    // shared multiplier "*part".
    if (!countsCountries(contest.codiPredefinit) || dxcc.isEmpty() || isSpanishCountry(dxcc))
        return {};
    // The part is added whatever repetirMultiplicadors says, unlike in withPart.
    return {dxcc + partSuffix(periode), std::nullopt, std::nullopt};
}

Keys exchange(const ContestRules& contest, const QString& controlRebut, const QString& dxcc, int periode,
              const QString& currentKey)
{
    if (contest.tipusMultiplicadors != 2)
        return {};
    if (!controlRebut.isEmpty())
        return {withPart(contest, controlRebut, periode), std::nullopt, std::nullopt};
    // An unknown country fails this test too, so its keys are cleared below.
    if (contest.codiPredefinit == 22 && !dxcc.isEmpty() && !isSpanishCountry(dxcc))
        return {currentKey, std::nullopt, std::nullopt};
    return {QString(""), QString(""), QString("")};
}

Keys threeCharExchange(const ContestRules& contest, const QString& controlRebut, int periode)
{
    if ((contest.codiPredefinit != 105 && contest.codiPredefinit != 106) || contest.categoria != QLatin1String("EA")
        || controlRebut.size() != 3)
        return {};
    // The key is the fixed text "EA3", not the exchange received; the other two keys are cleared.
    return {QStringLiteral("EA3") + partSuffix(periode), QString(""), QString("")};
}

Keys square(const ContestRules& contest, const QString& grid, int periode)
{
    if (contest.tipusMultiplicadors != 1)
        return {};
    return {withPart(contest, grid, periode), std::nullopt, std::nullopt};
}

Keys fullLocator(const ContestRules& contest, const QString& locator, int periode)
{
    if (contest.tipusMultiplicadors == 1 || contest.codiPredefinit != 16)
        return {};
    // Only the second key is touched; an empty locator clears it.
    return {std::nullopt, withPart(contest, locator, periode), std::nullopt};
}

}  // namespace kx::mkeys
