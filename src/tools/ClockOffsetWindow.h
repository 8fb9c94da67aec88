#pragma once

#include <QDateTime>
#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace kx {

// `HoraUTC`, the program-clock window: shows the program clock and lets the
// operator type the right time and date; "Ok" stores the difference to the
// computer's clock as the offset `DIF` and closes (the offset as it was where
// the boxes still hold what they showed). Closing it any other way stores
// nothing. Modal; it touches neither the main toolbar nor the picture.
class ClockOffsetWindow : public QDialog {
    Q_OBJECT
public:
    static const QString Name;  // "HoraUTC"

    // `computerClock` stands for the computer's clock (tests fix it).
    explicit ClockOffsetWindow(QWidget* parent = nullptr, std::function<QDateTime()> computerClock = {});

    QLineEdit* timeBox() const { return text1_; }  // Text1
    QLineEdit* dateBox() const { return text2_; }  // Text2
    QPushButton* okButton() const { return command3_; }  // Command3

    // `Command3_Click`: checks both boxes, stores the offset and closes;
    // false, with the window left open, when a box holds no time or date.
    bool storeOffset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void showClock();

    std::function<QDateTime()> computerClock_;
    // The offset read as the window opened, and the clock the boxes showed.
    std::optional<double> read_;
    QDateTime shown_;
    QLineEdit* text1_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QPushButton* command3_ = nullptr;
};

// Registers the window as the modal dialog "HoraUTC" that the log window's
// real-time switch opens.
void registerClockOffsetWindow();

}  // namespace kx
