#pragma once

#include "schema/Database.h"
#include "shell/Messages.h"

#include <QList>
#include <QString>

class QLabel;
class QTableView;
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
    // The value stands as typed and the run goes on: the box only warns.
    bool onlyWarns = false;
    bool operator==(const Notice&) const = default;

    // A refused or doubtful value: a beep, the exclamation icon, title "Error".
    static Notice error(const QString& es, const QString& ca);
};

// Shows each notice in turn as a modal box in the interface language.
void showNotices(QWidget* parent, const QList<Notice>& notices);

// A write of the log that failed, told in the operator's language and
// naming what was not done: the engine's text, with its statement, means
// nothing to an operator. A file held by another station says so.
void tellWriteFailure(QWidget* parent, const DbError& e, const QString& es, const QString& ca);

// Runs one write of the log: a database failure is told as above and stops
// only this write. False when it failed.
template <class F>
bool tryWrite(QWidget* parent, const QString& es, const QString& ca, F&& write)
{
    try {
        write();
        return true;
    } catch (const DbError& e) {
        tellWriteFailure(parent, e, es, ca);
        return false;
    }
}

// Runs a hook of the log window's grid or keys: a database failure is told,
// not thrown through Qt's event handling.
template <class F>
void guarded(QWidget* parent, F&& body)
{
    tryWrite(parent, QStringLiteral("No se ha podido completar la operación en el log."),
             QStringLiteral("No s'ha pogut completar l'operació al log."), std::forward<F>(body));
}

// A note of the log in a line over the grid's foot, made the first time it
// is shown; `row` counts the lines up from the foot, so that notes shown at
// once stand one above the other. It keeps to the grid's foot and width as
// the window is resized; a text longer than the line ends in "…".
void showAtGridFoot(QLabel*& note, QTableView* grid, const QString& name, const QString& background, bool bold,
                    const QString& text, int row);

}  // namespace kx
