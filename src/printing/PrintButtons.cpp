/*
 * Builds the button pair of a printing window: one runs the caller's print action, the other
 * rejects the dialog.
 */
#include "printing/PrintButtons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace kx {

void addPrintButtons(QDialog* window, QBoxLayout* into, std::function<void()> print)
{
    auto* button = new QPushButton(QStringLiteral("Imprimir"), window);
    button->setObjectName(QStringLiteral("Command1"));
    button->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Salir"), window);
    close->setObjectName(QStringLiteral("Command5"));
    into->addWidget(button);
    into->addWidget(close);
    // The window is the context object, so the callback is dropped once the window is destroyed.
    QObject::connect(button, &QPushButton::clicked, window, std::move(print));
    QObject::connect(close, &QPushButton::clicked, window, &QDialog::reject);
}

}  // namespace kx
