#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace kx {

class ToolFailure;

// `Optimi`: compacts the logging database and shows when it was last done.
// After a compaction the program ends, so the user starts it again on the
// compacted file. Refused while a log window is open, while the program
// works on another station's folder, or while other operators work on this
// one.
class CompactionWindow : public QWidget {
    Q_OBJECT
public:
    static const QString Name;  // "Optimi"
    explicit CompactionWindow(QWidget* parent = nullptr);

    // `Command2_Click`; true when the database was compacted (the program then ends).
    bool compact();
    bool ended() const { return ended_; }

private:
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QLabel* label3_ = nullptr;
    QPushButton* command2_ = nullptr;
    bool ended_ = false;
};

// `CopiaSeg`: saves the logging database as "KXBackup.zip" on a mounted
// removable volume, records the date and ends the program.
class BackupWindow : public QWidget {
    Q_OBJECT
public:
    static const QString Name;  // "CopiaSeg"
    // `sysRoot` and `mountInfo` say where the system describes its devices and mounts.
    explicit BackupWindow(QWidget* parent = nullptr, const QString& sysRoot = QStringLiteral("/sys"),
                          const QString& mountInfo = QStringLiteral("/proc/self/mountinfo"));

    // `Command2_Click`; true when the archive was written (the program then ends).
    bool backUp();
    bool ended() const { return ended_; }

private:
    void showLastBackup();

    QComboBox* combo1_ = nullptr;
    QLabel* label3_ = nullptr;
    QPushButton* command2_ = nullptr;
    bool ended_ = false;
};

// Registers both windows with the main window.
void registerMaintenanceWindows();

}  // namespace kx
