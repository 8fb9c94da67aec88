#include "log/Notices.h"

#include "log/QsoGridModel.h"
#include "schema/Database.h"

#include <QLabel>
#include <QTableView>

namespace kx {

Notice Notice::error(const QString& es, const QString& ca)
{
    const QString title = QStringLiteral("Error");
    return {MsgIcon::Exclamation, true, es, ca, title, title};
}

void showNotices(QWidget* parent, const QList<Notice>& notices)
{
    for (const Notice& n : notices) {
        if (n.beep)
            beep();
        say(parent, n.icon, n.es, n.ca, n.titleEs, n.titleCa);
    }
}

void tellWriteFailure(QWidget* parent, const DbError& e, const QString& es, const QString& ca)
{
    const bool busy = e.heldByAnother();
    // The engine's failures say their cause: a full disk, a file out of
    // reach or that cannot be written; so does a QSO another station
    // changed or deleted meanwhile.
    const bool cause = !busy && (e.code() != 0 || dynamic_cast<const RowChanged*>(&e));
    say(parent, MsgIcon::Critical,
        busy    ? es + QStringLiteral(" Otro puesto está usando la base de datos; inténtelo de nuevo.")
        : cause ? es + u' ' + e.message(0)
                : es,
        busy    ? ca + QStringLiteral(" Un altre lloc està fent servir la base de dades; torneu-ho a provar.")
        : cause ? ca + u' ' + e.message(1)
                : ca,
        QStringLiteral("Error"), QStringLiteral("Error"));
}

void showAtGridFoot(QLabel*& note, QTableView* grid, const QString& name, const QString& background, bool bold,
                    const QString& text, int row)
{
    if (!note) {
        note = new QLabel(grid->parentWidget());
        note->setObjectName(name);
        note->setStyleSheet(QStringLiteral("background: %1; color: black; padding: 0px 6px;").arg(background));
        if (bold) {
            QFont f = note->font();
            f.setBold(true);
            note->setFont(f);
        }
    }
    note->setText(text);
    note->setGeometry(grid->x(), grid->y() + grid->height() - 24 - 22 * row, grid->width(), 22);
    note->raise();
    note->show();
}

}  // namespace kx
