#include "log/Notices.h"

#include "log/QsoGridModel.h"
#include "schema/Database.h"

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

}  // namespace kx
