#pragma once

#include "labels/LabelDesign.h"

#include <QList>

namespace kx::test {

// The callsign and time of QSO slots 1 and 2, one line under the other: a
// design that shows which QSOs share a label.
inline QList<LabelElement> callAndTimeOfTwoSlots()
{
    QList<LabelElement> fields;
    for (int slot = 1; slot <= 2; ++slot) {
        LabelElement call;
        call.kind = LabelKind::Field;
        call.field = QStringLiteral("Indicatiu");
        call.slot = slot;
        call.x = 532;
        call.y = 1064 + slot * 300;
        LabelElement hora = call;
        hora.field = QStringLiteral("Hora");
        hora.x = 2000;
        fields << call << hora;
    }
    return fields;
}

}  // namespace kx::test
