#include "log/Notices.h"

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

}  // namespace kx
