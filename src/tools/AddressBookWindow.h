#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace kx {

// `Indics`, "Archivo indicativos": type a callsign and press Enter to see
// its address for editing, or to begin a new record; then save it or
// delete it. A window of its own, outside the main window; its captions
// stay in Spanish, its messages follow the interface language.
class AddressBookWindow : public QWidget {
    Q_OBJECT
public:
    static const QString Name;  // "Indics"

    explicit AddressBookWindow(QWidget* parent = nullptr);

    // Text1(index): 0 the callsign, 2 to 8 the address fields.
    QLineEdit* box(int index) const;
    QWidget* addressPanel() const { return picture2_; }  // Picture2

    // Enter in the callsign box.
    void lookUp();
    // `Command3_Click` and `Command1_Click`.
    void save();
    void remove();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void backToCallsign();

    QLineEdit* callsign_ = nullptr;
    QList<QLineEdit*> address_;  // Text1(2) to Text1(8)
    QWidget* picture2_ = nullptr;
    QString current_;            // the callsign whose record is open
    bool isNew_ = false;
    bool centred_ = false;
};

void registerAddressBookWindow();

}  // namespace kx
