#pragma once

#include "shell/Messages.h"

#include <QList>
#include <QString>

class QWidget;

namespace kx {

// A message the entry rules want shown, in both languages. The rules only
// collect them, so that no box is open while the QSO's writes are pending;
// the window shows them once the writes are committed.
struct Notice {
    MsgIcon icon = MsgIcon::Exclamation;
    bool beep = true;
    QString es, ca;
    QString titleEs, titleCa;
    bool operator==(const Notice&) const = default;

    // A refused or doubtful value: a beep, the exclamation icon, title "Error".
    static Notice error(const QString& es, const QString& ca);
};

// Shows each notice in turn as a modal box in the interface language.
void showNotices(QWidget* parent, const QList<Notice>& notices);

}  // namespace kx
