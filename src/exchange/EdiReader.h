#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <optional>
#include <utility>

namespace kx {

// One QSO record of an EDI file: the fifteen fields as written, by name.
struct EdiQso {
    QStringList fields;   // every field of the line, as it stands
    QDate date;           // field 1, "YYMMDD" (years 70 to 99 are 19xx)
    QTime time;           // field 2, "HHMM"
    QString call;         // field 3
    int modeCode = 0;     // field 4: 1 SSB, 2 CW, 6 FM, 7 RTTY, 0 other
    QString sentRst;      // field 5
    QString sentNumber;   // field 6
    QString rcvdRst;      // field 7
    QString rcvdNumber;   // field 8
    QString rcvdExchange; // field 9
    QString locator;      // field 10
    QString points;       // field 11
    bool newExchange = false;  // field 12 "N"
    bool newSquare = false;    // field 13 "N"
    bool newCountry = false;   // field 14 "N"
    bool duplicate = false;    // field 15 "D"
    int line = 0;              // line number in the file, from 1
};

// A REG1TEST file as read: its key lines in order, the remarks and the QSO
// records. Lines may end in CR LF, LF or CR alone, mixed in one file, and
// the text in Ctrl-Z; the text is Windows-1252, UTF-8 or UTF-16 when it
// starts with a byte-order mark, UTF-16 without one, or UTF-8 without one
// when its bytes are well-formed UTF-8. Lines before "[REG1TEST" (mail
// headers) are no part of it.
struct EdiLog {
    QString format;                            // "REG1TEST;1" from the first section line
    QList<QPair<QString, QString>> keys;       // "PCall" -> "EA3XYZ", in file order
    QStringList remarks;                       // lines of [Remarks]
    int declaredQsos = -1;                     // n of "[QSORecords;n]", -1 when absent or not a count
    QString declaredText;                      // what stands for n, as written ("" when nothing does)
    int recordsLine = 0;                       // line of "[QSORecords", 0 when absent
    bool ended = false;                        // closed by its "[END" line
    QList<EdiQso> qsos;
    // Lines that could not be read, with their number: the first hundred,
    // which tell enough, however many a hostile file holds.
    QStringList problems;
    // The first line of text after the last record that is no record and
    // cannot be a record cut short (a mail signature or footer), 0 when
    // none: it and what follows it are no part of the log.
    int textAfterRecords = 0;

    // The value of the first line with this key (compared without regard to
    // case); empty when absent.
    QString value(const QString& key) const;
    bool has(const QString& key) const;
};

// An EDI file's text, decoded as above, walked line by line in place: a
// file of millions of short lines costs no more than its text.
class EdiText {
public:
    explicit EdiText(const QByteArray& bytes);
    // Gives each line without its end, with its number from 1, from line
    // `from` on, until `line` returns false.
    void walk(const std::function<bool(int number, QStringView line)>& line, int from = 1) const;
    // The number of the "[REG1TEST" line, 1 when there is none.
    int headerLine() const { return headerLine_; }
    // The number of the last line that is not blank, 0 when there is none.
    int lastLine() const { return lastLine_; }
    // The first character below a blank other than a tab, and its line.
    std::optional<std::pair<int, QChar>> firstControl() const;

private:
    QString text_;
    int headerLine_ = 1;
    int lastLine_ = 0;
};

EdiLog readEdi(const QByteArray& bytes);
// The same reading of a text already decoded. Given `record`, each QSO
// record goes to it (its line number from 1 and its text) instead of into
// `qsos`, and the keys and remarks, which its caller reads on its own, are
// not kept: a long file is never held twice.
using EdiRecordSink = std::function<void(int line, const QString& text)>;
EdiLog readEdiText(const EdiText& text, const EdiRecordSink& record = {});
// Throws ExportError when the file cannot be read.
EdiLog readEdiFile(const QString& path);

}  // namespace kx
