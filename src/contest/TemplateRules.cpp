#include "contest/TemplateRules.h"

namespace kx {

namespace {

constexpr int kTacLogImport = 999;

// Of a group of options, the chosen one stays and the others are fixed.
void keepOnly(ControlRules& r, int chosen, const QStringList& options)
{
    if (chosen < 1 || chosen > options.size())
        return;
    for (int i = 0; i < options.size(); ++i)
        if (i != chosen - 1)
            r.disabled << options.at(i);
}

}  // namespace

ControlRules templateRules(const RuleInputs& in)
{
    ControlRules r;
    const bool editable = in.codi == kTacLogImport;

    // R1: each part of these contests has a locator of its own, typed in the grid.
    if (in.codi == 1) {
        r.partLocatorColumn = true;
        r.stationFieldsReadOnly = true;
    }
    if (editable)
        return r;

    // R2: general data.
    r.disabled << QStringLiteral("Text30") << QStringLiteral("Check3");
    switch (in.tipusControls) {
    case 1:
        r.disabled << QStringLiteral("Option16") << QStringLiteral("Text9") << QStringLiteral("Option17");
        break;
    case 2:
        r.disabled << QStringLiteral("Option15") << QStringLiteral("Option17");
        break;
    case 3:
        r.disabled << QStringLiteral("Option15") << QStringLiteral("Option16") << QStringLiteral("Text9");
        break;
    default:
        break;
    }

    // R3: list data.
    if (in.codi == 6) {
        r.listBandModeFixed = true;
        r.disabled << QStringLiteral("Combo1") << QStringLiteral("Combo2");
    }

    // R4: scoring. The points boxes are fixed together with their options.
    switch (in.metode) {
    case 1:
        r.disabled << QStringLiteral("Text20") << QStringLiteral("Option2") << QStringLiteral("Text5")
                   << QStringLiteral("Option3");
        break;
    case 2:
        r.disabled << QStringLiteral("Option1") << QStringLiteral("Text20") << QStringLiteral("Text5")
                   << QStringLiteral("Option3");
        break;
    case 3:
        r.disabled << QStringLiteral("Option1") << QStringLiteral("Text20") << QStringLiteral("Text5")
                   << QStringLiteral("Option2");
        break;
    default:
        break;
    }
    keepOnly(r, in.puntuacioTotal,
             {QStringLiteral("Option4"), QStringLiteral("Option18"), QStringLiteral("Option19")});
    if (in.codi != 10)
        r.disabled << QStringLiteral("DBGrid3");

    // R5: multipliers.
    keepOnly(r, in.multis,
             {QStringLiteral("Option5"), QStringLiteral("Option6"), QStringLiteral("Option7"),
              QStringLiteral("Option8")});
    keepOnly(r, in.repetirMultis, {QStringLiteral("Option9"), QStringLiteral("Option10")});
    if (in.codi != 10)
        r.disabled << QStringLiteral("DBGrid4");
    // The per-mode repetition always has one option chosen: any code but 1 is "once".
    r.disabled << (in.repetirMultisMode == 1 ? QStringLiteral("Option12") : QStringLiteral("Option11"));

    // R6: special stations, free only where the template leaves them to the user.
    if (in.codi != 6 && in.codi != 13) {
        r.disabled << QStringLiteral("Command1") << QStringLiteral("Command2") << QStringLiteral("Command3")
                   << QStringLiteral("Command4") << QStringLiteral("Frame16") << QStringLiteral("Check4")
                   << QStringLiteral("Option13") << QStringLiteral("Option14") << QStringLiteral("Text8")
                   << QStringLiteral("Text7");
        r.label12Grey = true;
    }
    return r;
}

FinalScoreChoice finalScoreByCategory(int codiGrup, const QString& category, int tipusPuntuacioFinal)
{
    const QString upper = category.toUpper();
    if (codiGrup == 1 && (upper == QLatin1String("MULTI-PORTABLE") || upper == QLatin1String("6HORAS")))
        return {2};
    if (tipusPuntuacioFinal >= 1 && tipusPuntuacioFinal <= 3)
        return {tipusPuntuacioFinal};
    return {};
}

bool repetitionFramesEnabled(int tipusMultiplicadors)
{
    return tipusMultiplicadors != 3 && tipusMultiplicadors != 4;
}

}  // namespace kx
