/*
 * Checks how the wizard reads what the user types and which messages it gives before going on. The
 * first tests cover dates, times, numbers, bands and list titles; the later ones cover the general
 * data, the lists and the special stations. The checks return their messages as values, with
 * texts, title and beep, so the tests can compare them without showing a dialog. Most of the
 * general data cases start from one valid record and spoil a field or two.
 */
#include "contest/WizardChecks.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace kx;

namespace {

TEST(WizardChecksTest, PartCellsTypedQuicklyBecomeDatesAndTimes)
{
    struct Row {
        QString typed;
        QString normalised;
        QDate date;  // invalid: refused
    };
    // Normalising just reshapes the text, and gridDate decides whether it is a date: 320408
    // becomes 32/04/08 and is refused afterwards. Eight digits lose their century, so the
    // two-digit year has to be read back: 29 gives 2029 and 30 gives 1930. Five digits are left as
    // typed and refused.
    const QList<Row> dates = {
        {"050408", "05/04/08", {2008, 4, 5}},     {"05042008", "05/04/08", {2008, 4, 5}},
        {"5.4.2008", "5/4/2008", {2008, 4, 5}},   {"05-04-08", "05-04-08", {2008, 4, 5}},
        {"31/12/29", "31/12/29", {2029, 12, 31}}, {"01/01/30", "01/01/30", {1930, 1, 1}},
        {"320408", "32/04/08", {}},               {"12345", "12345", {}},
        {"", "", {}},
    };
    for (const Row& row : dates) {
        SCOPED_TRACE(row.typed.toStdString());
        EXPECT_EQ(normaliseDateCell(row.typed), row.normalised);
        // Reads the expected text, not the output of normaliseDateCell, so a fault in one function
        // does not disturb the check of the other.
        EXPECT_EQ(gridDate(row.normalised), row.date);
    }

    struct TimeRow {
        QString typed;
        QString normalised;
        QTime time;
    };
    // Three digits are read as one for the hour and two for the minutes, so 930 is 9:30. 0000 is a
    // real time, midnight, and must not be taken for an empty cell.
    const QList<TimeRow> times = {
        {"1230", "12:30", {12, 30}}, {"930", "9:30", {9, 30}},  {"12.30", "12:30", {12, 30}},
        {"14:00", "14:00", {14, 0}}, {"2561", "25:61", {}},      {"12", "12", {}},
        {"0000", "00:00", {0, 0}},   {"23.59", "23:59", {23, 59}},
    };
    for (const TimeRow& row : times) {
        SCOPED_TRACE(row.typed.toStdString());
        EXPECT_EQ(normaliseTimeCell(row.typed), row.normalised);
        EXPECT_EQ(gridTime(row.normalised), row.time);
    }
    // Writing pads to two digits, so 9:30 becomes 09:30, although a typed 9:30 is kept as it is.
    EXPECT_EQ(gridDateText({2008, 4, 5}), "05/04/08");
    EXPECT_EQ(gridTimeText({9, 30}), "09:30");
}

TEST(WizardChecksTest, NumbersKeepTheirValue)
{
    // leadingNumber takes the number at the start, with point or comma, and falls back to 0, so
    // its result cannot tell abc from a typed 0.
    const QList<std::pair<QString, double>> leading = {{"1.4", 1.4}, {"1,4", 1.4}, {" 12abc", 12},
                                                       {"abc", 0},   {"", 0},      {"-3", -3}};
    for (const auto& [text, value] : leading) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_DOUBLE_EQ(leadingNumber(text), value);
    }
    EXPECT_EQ(numericValue("1,5"), 1.5);
    EXPECT_EQ(numericValue(" 7 "), 7.0);
    // Text that is not a number must test false here, where leadingNumber would return 0.
    EXPECT_FALSE(numericValue(""));
    EXPECT_FALSE(numericValue("x1"));
    // What a box shows reads back as the same number.
    for (double v : {1.4, 0.1, 1000.0, 0.0}) {
        SCOPED_TRACE(v);
        EXPECT_DOUBLE_EQ(leadingNumber(numberText(v)), v);
    }
}

TEST(WizardChecksTest, BandTextsAndListTitles)
{
    // Keeps the decimal point in texts such as 1.5 GHz whatever the machine's settings. The
    // default holds for the whole process and is not put back, so tests that run later see it too.
    QLocale::setDefault(QLocale::c());
    // The change to GHz comes after 1296 and by 1500. Values are rounded to one decimal, so 5760
    // gives 5.8, and whole ones show none.
    const QList<std::pair<qint64, QString>> bands = {{50, "50 MHz"},     {144, "144 MHz"},   {1296, "1296 MHz"},
                                                     {1500, "1.5 GHz"},  {2320, "2.3 GHz"},  {5760, "5.8 GHz"},
                                                     {9000, "9 GHz"},    {10000, "10 GHz"},  {24000, "24 GHz"}};
    for (const auto& [band, text] : bands) {
        SCOPED_TRACE(band);
        EXPECT_EQ(bandText(band), text);
    }
    EXPECT_EQ(listTitleFromBox("EA3QQ", 1296, "SSB"), "EA3QQ - 1296 MHz.  SSB");
    EXPECT_EQ(listTitleFromBox("EA3QQ", 2320, "<Todos>"), "EA3QQ - 2.3 GHz. ");
    EXPECT_EQ(listTitleFromCombo("EA3QQ", 1296, "SSB"), "EA3QQ - 1296 Mhz.  SSB");
    EXPECT_EQ(listTitleFromCombo("EA3QQ", 2320, "CW"), "EA3QQ - 2320 Mhz.  CW");
}

// A record that passes all checks. The locator is in small letters so that a test can see it
// returned in capitals.
GeneralData valid()
{
    GeneralData d;
    d.codi = 9;
    d.name = "IARU";
    d.holderName = "Joan";
    d.address = "Carrer";
    d.town = "08001 Barcelona";
    d.locator = "jn11ck";
    d.category = "SINGLE-OP";
    d.nameLabel = "Nombre";
    d.addressLabel = "Dirección";
    d.townLabel = "CP./Población";
    return d;
}

TEST(WizardChecksTest, GeneralDataChecksRunInOrder)
{
    struct Row {
        const char* what;
        GeneralData d;
        QString error;  // Spanish text of the failing check, "" when all pass
        QString focus;
    };
    QList<Row> rows;
    rows.append({"valid", valid(), "", ""});
    // Each append copies d, so the same variable can be changed again for the next row; some rows
    // build on the one before. This one lacks both name and locator, and the name has to be
    // reported.
    GeneralData d = valid();
    d.name.clear();
    d.locator.clear();
    rows.append({"empty name first", d, "No ha introducido el nombre del concurso", ""});
    d = valid();
    d.locator.clear();
    rows.append({"empty locator", d, "No ha introducido su QTH Locator", "Text2(5)"});
    d.codi = 99;
    rows.append({"no locator needed in 99", d, "", ""});
    d = valid();
    // The last letter of a six-character locator goes up to X, so Z makes this one invalid.
    d.locator = "JN11CZ";
    rows.append({"wrong locator", d, "QTH Locator erróneo", "Text2(5)"});
    d = valid();
    d.codi = 1;
    d.locator.clear();
    // With code 1 the locators of the parts count and the general one may be empty. The message
    // names the part by its number, here 2.
    d.partLocators = {{1, "JN11CK"}, {2, ""}};
    rows.append({"part locator", d, "Ponga un QTH locator correcto en la parte #2", "DBGrid1"});
    d.partLocators = {{1, "JN11CK"}, {2, "jn11cl"}};
    rows.append({"part locators", d, "", ""});
    d = valid();
    d.category = "<Seleccionar>";
    rows.append({"category", d, "Introduzca la categoría en la que participa", "Combo3"});
    // Just the <Seleccionar> entry is refused; an empty category passes.
    d.category.clear();
    rows.append({"empty category passes", d, "", ""});
    d = valid();
    d.exchangeMatricula = true;
    rows.append({"matrícula missing", d, "No ha introducido su matrícula", ""});
    // With code 80 the category decides: INTERNACIONAL needs no matrícula, while EA does.
    d.codi = 80;
    d.category = "INTERNACIONAL";
    rows.append({"international needs none", d, "", ""});
    d.category = "EA";
    rows.append({"EA needs one", d, "No ha introducido su matrícula", ""});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const GeneralCheck r = checkGeneralData(row.d);
        EXPECT_EQ(r.passed(), row.error.isEmpty());
        // The valid rows carry no error, so the message is read just when there is one.
        if (r.error) {
            EXPECT_EQ(r.error->es, row.error);
            EXPECT_EQ(r.error->titleEs, "Error");
            EXPECT_TRUE(r.error->beep);
        }
        EXPECT_EQ(r.focus, row.focus);
    }
    EXPECT_EQ(checkGeneralData(valid()).locator, "JN11CK");
}

TEST(WizardChecksTest, InternationalMatriculaIsRemovedAndMissingDataWarns)
{
    GeneralData d = valid();
    d.codi = 105;
    d.category = "INTERNACIONAL";
    d.exchangeMatricula = true;
    d.matricula = "B";
    // The two empty fields appear in the warning under their own labels, name before town, each
    // line ended by a carriage return. The address is filled in and so is not listed.
    d.holderName.clear();
    d.town.clear();
    const GeneralCheck r = checkGeneralData(d);
    ASSERT_TRUE(r.notice);
    EXPECT_EQ(r.notice->es, "Las estaciones INTERNACIONAL no tienen que pasar matrícula");
    EXPECT_EQ(r.notice->ca, r.notice->es);
    EXPECT_EQ(r.notice->titleEs, "Atención");
    // The notice does not block: the check still passes, and this flag carries the request to
    // empty the field.
    EXPECT_TRUE(r.clearMatricula);
    EXPECT_TRUE(r.passed());
    ASSERT_TRUE(r.warning);
    EXPECT_EQ(r.warning->es, "No ha introducido estos datos importantes: \r\r- Nombre\r- CP./Población\r");
    EXPECT_EQ(r.warning->titleEs, "!!!!!!!");
    EXPECT_FALSE(r.warning->beep);
}

TEST(WizardChecksTest, ListsNeedOneActiveListWithCallsigns)
{
    struct Row {
        QList<ListRowState> lists;
        QString es;
        QString ca;
    };
    const QList<Row> rows = {
        {{{true, "EA3QQ", "144 MHz", "<Todos>"}}, "", ""},
        {{{false, "", "144 MHz", "<Todos>"}, {true, "", "432 MHz", "SSB"}},
         "No ha introducido el indicativo de 432 MHz - SSB",
         "No ha entrat l'indicatiu de 432 MHz - SSB"},
        {{{true, "", "144 MHz", "<Todos>"}}, "No ha introducido el indicativo de 144 MHz",
         "No ha entrat l'indicatiu de 144 MHz"},
        {{{false, "EA3QQ", "144 MHz", "<Todos>"}}, "No ha activado ninguna lista", "No ha activat cap llista"},
        {{}, "No ha activado ninguna lista", "No ha activat cap llista"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.es.toStdString());
        const std::optional<WizardMessage> m = checkLists(row.lists);
        ASSERT_EQ(bool(m), !row.es.isEmpty());
        if (m) {
            EXPECT_EQ(m->es, row.es);
            EXPECT_EQ(m->ca, row.ca);
        }
    }
}

TEST(WizardChecksTest, SpecialStationsNeedAnOptionAndAFreeCallsign)
{
    struct Row {
        SpecialStationEntry e;
        QStringList others;
        QString es;
    };
    // One option of the three is enough. A callsign of spaces counts as empty, and the search for
    // duplicates ignores letter case, so xq5bnl blocks XQ5BNL.
    const QList<Row> rows = {
        {{"AO1A", false, false, true}, {"XQ5BNL"}, ""},
        {{"AO1A", true, false, false}, {}, ""},
        {{"AO1A", false, false, false}, {}, "Indique una opción de esta estación especial"},
        {{"", true, false, false}, {}, "No ha introducido el indicativo de la estación especial"},
        {{"  ", false, true, false}, {}, "No ha introducido el indicativo de la estación especial"},
        {{"XQ5BNL", false, true, false}, {"xq5bnl"}, "La estación especial XQ5BNL ya existe en este concurso"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.es.toStdString());
        const std::optional<WizardMessage> m = checkSpecialStation(row.e, row.others);
        // Stops before the message is read if one is missing or not expected; an empty expected
        // text means the entry is accepted.
        ASSERT_EQ(bool(m), !row.es.isEmpty());
        if (m) {
            EXPECT_EQ(m->es, row.es);
            EXPECT_EQ(m->titleEs, "Error");
        }
    }
}

}  // namespace
