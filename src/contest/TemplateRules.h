#pragma once

#include <QString>
#include <QStringList>

namespace kx {

// What the wizard shows of a contest's rules when it loads: the template code
// and the options the loading has chosen from the contest row (0 = none).
struct RuleInputs {
    int codi = 0;              // CODI PREDEFINIT
    int tipusControls = 0;     // 1 Option15, 2 Option16, 3 Option17
    int metode = 0;            // 1 Option1, 2 Option2, 3 Option3
    int puntuacioTotal = 0;    // 1 Option4, 2 Option18, 3 Option19
    int multis = 0;            // 1..4 Option5..Option8
    int repetirMultis = 0;     // 1 Option9, 2 Option10
    int repetirMultisMode = 0; // 1 Option11, 2 Option12
};

// The controls a template fixes. The rules only ever take controls away from
// the user (everything starts enabled), so a list of names is enough.
struct ControlRules {
    QStringList disabled;              // objectNames, in the order the rules reach them
    bool partLocatorColumn = false;    // the parts grid shows its "QTH Locator" column
    bool stationFieldsReadOnly = false;// Text2(5), Text2(6), Text2(7) are read-only
    bool label12Grey = false;          // the special station's caption is greyed
    bool listBandModeFixed = false;    // Combo1 and Combo2 of the list panel

    bool isDisabled(const QString& name) const { return disabled.contains(name); }
};

// The six template rules of the wizard's loading, in their order.
ControlRules templateRules(const RuleInputs& in);

// The final-score options left when the category box is left: the one that
// is chosen is the only one enabled. chosen == 0 changes nothing.
struct FinalScoreChoice {
    int chosen = 0;  // 1 Option4, 2 Option18, 3 Option19
};
FinalScoreChoice finalScoreByCategory(int codiGrup, const QString& category, int tipusPuntuacioFinal);

// Locator squares and exchanges can repeat per part; manual and no
// multipliers leave nothing to repeat.
bool repetitionFramesEnabled(int tipusMultiplicadors);

}  // namespace kx
