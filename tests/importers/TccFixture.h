/*
 * Builds a set of six dBase tables in memory and writes them to a folder, so a test can feed the
 * importer known records or spoil them first. The constructor lays out the fields, the test adds
 * rows through contest() or a builder's own record(), and save() turns the builders into files.
 * Rows have to be added before save(), because the files hold only what the builders contain at
 * that moment.
 */
#pragma once

#include "DbaseBuilder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>

namespace kx::test {

// A TCC folder written byte by byte: the six tables, each a builder whose
// records the test adds before save().
struct TccFolder {
    DbaseBuilder clog, indic, dlog, plog, log, altres;

    TccFolder()
    {
        clog.field("CLOG1", 'C', 10).field("CLOG2", 'C', 30).field("CLOG4", 'C', 6).field("CLOG5", 'C', 20)
            .field("CLOG6", 'N', 5).field("CLOG8", 'C', 1).field("CLOG9", 'C', 15).field("CLOG11", 'C', 15)
            .field("CLOG12", 'C', 12).field("CLOG13", 'C', 1).field("CLOG14", 'N', 2).field("CLOG18", 'N', 8)
            .field("CLOG19", 'N', 4).field("CLOG20", 'N', 10).field("CLOG22", 'C', 20).field("CLOG23", 'C', 10)
            .field("CLOG24", 'C', 10);
        indic.field("INDIC1", 'C', 12).field("INDIC2", 'C', 30).field("INDIC3", 'C', 30).field("INDIC4", 'C', 10)
            .field("INDIC5", 'C', 20);
        dlog.field("DLOG1", 'C', 10).field("DLOG2", 'D', 8).field("DLOG3", 'N', 5, 2).field("DLOG4", 'D', 8)
            .field("DLOG5", 'N', 5, 2);
        plog.field("PLOG1", 'C', 10).field("PLOG2", 'C', 4).field("PLOG3", 'C', 6).field("PLOG4", 'N', 4, 1)
            .field("PLOG5", 'N', 3);
        log.field("LOG1", 'D', 8).field("LOG2", 'N', 5, 2).field("LOG3", 'C', 12).field("LOG4", 'C', 3)
            .field("LOG5", 'C', 6).field("LOG6", 'C', 3).field("LOG7", 'C', 6).field("LOG8", 'C', 6)
            .field("LOG9", 'C', 3).field("LOG10", 'N', 6).field("LOG11", 'N', 2).field("LOG12", 'C', 10)
            .field("LOG18", 'N', 5);
        altres.field("ALTRES1", 'C', 12).field("ALTRES2", 'C', 10);
    }

    // A Clog.dbf record: the fields not given are blank.
    void contest(const QMap<QByteArray, QByteArray>& values)
    {
        // record() takes its values by position, so this list must repeat the CLOG fields in the
        // order the constructor declares them. A key of `values` that is not listed here is
        // dropped without notice.
        static const QList<QByteArray> order{"CLOG1", "CLOG2", "CLOG4", "CLOG5", "CLOG6", "CLOG8", "CLOG9", "CLOG11",
                                             "CLOG12", "CLOG13", "CLOG14", "CLOG18", "CLOG19", "CLOG20", "CLOG22",
                                             "CLOG23", "CLOG24"};
        QList<QByteArray> r;
        for (const QByteArray& f : order)
            r << values.value(f);
        clog.record(r);
    }

    // Writes the tables into `folder` under the names given (any case).
    void save(const QString& folder, const QStringList& names = {"clog.dbf", "Indic.dbf", "DLOG.DBF", "plog.dbf",
                                                                  "LOG.DBF", "Altres.Dbf"}) const
    {
        // Same order as `names`, which therefore needs six entries: names[4] is the file for
        // tables[4], the log.
        const DbaseBuilder* tables[] = {&clog, &indic, &dlog, &plog, &log, &altres};
        for (int i = 0; i < 6; ++i) {
            QFile f(QDir(folder).filePath(names[i]));
            // WriteOnly truncates, so a second save() into the same folder replaces the first set.
            if (f.open(QIODevice::WriteOnly))
                f.write(tables[i]->bytes());
        }
    }
};

}  // namespace kx::test
