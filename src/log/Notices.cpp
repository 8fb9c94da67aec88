#include "log/Notices.h"

#include "log/QsoGridModel.h"
#include "schema/Database.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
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

namespace {

// Keeps a note over its grid's foot, as wide as the grid, as the grid is
// resized; a text wider than that is cut at its end, marked so: its start
// says what the note is about, and must show.
class GridFoot : public QObject {
public:
    GridFoot(QLabel* note, QTableView* grid)
        : QObject(note), note_(note), grid_(grid)
    {
        setObjectName(QStringLiteral("GridFoot"));
        grid->installEventFilter(this);
    }
    void show(const QString& text, int row)
    {
        text_ = text;
        row_ = row;
        place();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
            place();
        return false;
    }

private:
    void place()
    {
        if (!grid_)
            return;
        note_->setGeometry(grid_->x(), grid_->y() + grid_->height() - 24 - 22 * row_, grid_->width(), 22);
        note_->setText(note_->fontMetrics().elidedText(text_, Qt::ElideRight, note_->contentsRect().width()));
    }

    QLabel* note_;
    QPointer<QTableView> grid_;
    QString text_;
    int row_ = 0;
};

}  // namespace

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
        new GridFoot(note, grid);
    }
    static_cast<GridFoot*>(note->findChild<QObject*>(QStringLiteral("GridFoot"), Qt::FindDirectChildrenOnly))
        ->show(text, row);
    note->raise();
    note->show();
}

}  // namespace kx
