#pragma once

#include <QWidget>

namespace kx {

// `Acerca`, "Acerca de Kestrelog": the version recorded in the logging
// database (not the running program's: over the network it is the other
// station's) over the background picture, with the invitation to the
// users' mailing list.
class AboutWindow : public QWidget {
    Q_OBJECT
public:
    static const QString Name;  // "Acerca"

    explicit AboutWindow(QWidget* parent = nullptr);

    // "Kestrelog Ver.<VERSIO> de XQ9KZV".
    static QString versionLine(const QString& versio);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool centred_ = false;
};

void registerAboutWindow();

}  // namespace kx
