-- Contest.mdb: the user's contests, their logs and the program's own small
-- tables. Run once on an empty file; the shipped rows come afterwards from
-- data/contest/<table>.csv.
--
-- Conventions the data layer relies on:
--   * names are written as the program spells them, always in brackets;
--   * text compares without regard to case (COLLATE NOCASE), as Jet did;
--   * dates are 'YYYY-MM-DD', times 'HH:MM:SS', moments 'YYYY-MM-DD HH:MM:SS';
--   * Yes/No fields hold 0/1 and are never Null;
--   * an index named "PrimaryKey" is the table's PRIMARY KEY; any other named
--     index is called [<table>.<index>], because SQLite index names are global;
--   * text lengths are not enforced: the longest value Jet allowed fits anyway,
--     and a refused write in the middle of a contest helps nobody.
-- Contest and list numbers are 32-bit here and in the program, so numbering
-- past 32767 needs no special care.

------------------------------------------------------------------------------
-- Contests, lists, parts and QSOs
------------------------------------------------------------------------------

CREATE TABLE [Dades generals] (
    [NUM CONTEST]                     INTEGER PRIMARY KEY AUTOINCREMENT,
    [DENOMINACIO]                     TEXT COLLATE NOCASE,
    [CODI PREDEFINIT]                 INTEGER,
    [PERIODES]                        INTEGER,
    [CATEGORIA]                       TEXT COLLATE NOCASE,
    [MATRICULA]                       TEXT COLLATE NOCASE,
    [TIPUS DE CONTROLS]               INTEGER,
    [REPETIR QSOS]                    INTEGER NOT NULL DEFAULT 0,
    [METODE PUNTUACIO]                INTEGER,
    [PUNTS/KM]                        REAL,
    [PUNTS/QSO]                       REAL,
    [TIPUS PUNTUACIO TOTAL]           INTEGER,
    [TIPUS MULTIPLICADORS]            INTEGER,
    [REPETIR MULTIPLICADORS]          INTEGER,
    [REPETIR MULTIPLICADORS PER MODE] INTEGER,
    [NOM]                             TEXT COLLATE NOCASE,
    [DIRECCIO]                        TEXT COLLATE NOCASE,
    [POBLACIO]                        TEXT COLLATE NOCASE,
    [PAIS]                            TEXT COLLATE NOCASE,
    [E-MAIL]                          TEXT COLLATE NOCASE,
    [COMENTARIS]                      TEXT COLLATE NOCASE,
    [COMENTARIS FULL RESUM]           TEXT COLLATE NOCASE
);

CREATE TABLE [Llistes] (
    [ID LLISTA]           INTEGER PRIMARY KEY AUTOINCREMENT,
    [NUM CONTEST]         INTEGER REFERENCES [Dades generals]([NUM CONTEST]) ON DELETE CASCADE,
    [ACTIVA]              INTEGER NOT NULL DEFAULT 0,
    [INDICATIU]           TEXT COLLATE NOCASE,
    [INDICATIU NET]       TEXT COLLATE NOCASE,
    [BANDA]               INTEGER,
    [MODE]                TEXT COLLATE NOCASE,
    [TITOL DE LA LLISTA]  TEXT COLLATE NOCASE,
    [TX/RX]               TEXT COLLATE NOCASE,
    [ANTENA]              TEXT COLLATE NOCASE,
    [FactorMultiplicador] REAL DEFAULT 1,
    [QSOS]                INTEGER,
    [REPETITS]            INTEGER,
    [NULS]                INTEGER,
    [SUMAPUNTS]           INTEGER,
    [MULTIPLICADORS]      INTEGER,
    [PUNTUACIO FINAL]     INTEGER,
    [QSOS2]               INTEGER,
    [SUMAPUNTS2]          INTEGER,
    [MULTIPLICADORS2]     INTEGER,
    [PUNTUACIO FINAL2]    INTEGER
);

CREATE INDEX [Llistes.ix_contest] ON [Llistes] ([NUM CONTEST]);

-- No key of its own: rows of old databases may lack [NUM LLISTA], and the
-- transfer file copies this field set as it stands. Rows are told apart by
-- SQLite's rowid.
CREATE TABLE [Periodes] (
    [NUM CONTEST]          INTEGER REFERENCES [Dades generals]([NUM CONTEST]) ON DELETE CASCADE,
    [NUM LLISTA]           INTEGER,
    [NUM PERIODE]          INTEGER,
    [DATA INICI]           TEXT,
    [HORA INICI]           TEXT,
    [DATA FINAL]           TEXT,
    [HORA FINAL]           TEXT,
    [QTH LOCATOR]          TEXT COLLATE NOCASE,
    [GRID]                 TEXT COLLATE NOCASE,
    [NOM QTH]              TEXT COLLATE NOCASE,
    [ALTITUD]              INTEGER,
    [FACTOR MULTIPLICADOR] REAL
);

CREATE INDEX [Periodes.Principal] ON [Periodes] ([NUM CONTEST], [NUM PERIODE]);
CREATE INDEX [Periodes.Buscar] ON [Periodes] ([NUM LLISTA], [DATA INICI], [HORA INICI]);

CREATE TABLE [QSO] (
    [ID]                 INTEGER PRIMARY KEY AUTOINCREMENT,
    [ID LLISTA]          INTEGER REFERENCES [Llistes]([ID LLISTA]) ON DELETE CASCADE,
    [NUM QSO]            INTEGER,
    [DATA]               TEXT,
    [HORA]               TEXT,
    [PERIODE]            INTEGER,
    [INDICATIU]          TEXT COLLATE NOCASE,
    [INDICATIU NET]      TEXT COLLATE NOCASE,
    [RST ENVIAT]         TEXT COLLATE NOCASE,
    [CONTROL ENVIAT]     TEXT COLLATE NOCASE,
    [RST REBUT]          TEXT COLLATE NOCASE,
    [CONTROL REBUT]      TEXT COLLATE NOCASE,
    [QTH LOCATOR]        TEXT COLLATE NOCASE,
    [GRID]               TEXT COLLATE NOCASE,
    [MODE]               TEXT COLLATE NOCASE,
    [BANDA]              INTEGER,
    [QRB]                INTEGER,
    [PUNTS]              INTEGER,
    [PUNTS2]             INTEGER,
    [NUL]                INTEGER NOT NULL DEFAULT 0,
    [REPETIT]            INTEGER NOT NULL DEFAULT 0,
    [ID REPETICIO]       TEXT COLLATE NOCASE,
    [ID MULTIPLICADOR]   TEXT COLLATE NOCASE,
    [ID MULTIPLICADOR 2] TEXT COLLATE NOCASE,
    [ID MULTIPLICADOR 3] TEXT COLLATE NOCASE,
    [Multiplicadors]     INTEGER,
    [DXCC]               TEXT COLLATE NOCASE,
    [ENVIO QSL]          TEXT,
    [Marca]              INTEGER NOT NULL DEFAULT 0
);

-- The log of one list and its duplicates are always read per list. The
-- list's QSOs in the order of their keys (a recount, the QSOs another
-- station added since a key) are read from the first index, whose entries
-- follow the key within the list. A list's multipliers are sought on the
-- totals' index below.
CREATE INDEX [QSO.ix_list] ON [QSO] ([ID LLISTA]);
CREATE INDEX [QSO.ix_list_call] ON [QSO] ([ID LLISTA], [INDICATIU NET]);

-- The number each station logging a list holds for its next QSO, shown to
-- its operator before the QSO is written: no other station is given it.
-- A holder without a row in Usuaris of Extres.mdb is gone, and so is what
-- it held. An earlier release's folder lacks the table: numbers then come
-- from [QSO] alone, checked when each QSO is written.
CREATE TABLE [SerialHolds] (
    [ID LLISTA] INTEGER NOT NULL REFERENCES [Llistes]([ID LLISTA]) ON DELETE CASCADE,
    [Usuari]    TEXT NOT NULL COLLATE NOCASE,
    [NUM QSO]   INTEGER NOT NULL,
    PRIMARY KEY ([ID LLISTA], [Usuari])
);
CREATE UNIQUE INDEX [SerialHolds.ix_number] ON [SerialHolds] ([ID LLISTA], [NUM QSO]);

------------------------------------------------------------------------------
-- Rules of a contest
------------------------------------------------------------------------------

CREATE TABLE [Modes per concurs] (
    [NUM CONTEST]            INTEGER REFERENCES [Dades generals]([NUM CONTEST]) ON DELETE CASCADE,
    [MODE]                   TEXT COLLATE NOCASE,
    [LLETRA]                 TEXT COLLATE NOCASE,
    [FACTOR MULTIPLICADOR]   REAL,
    [QSOS PER MULTIPLICADOR] INTEGER
);

-- Every lookup of a contest's mode comes with a one-letter code (typed by the
-- operator, or the first character of a QSO's mode), so the index is keyed
-- on the letter; keyed on the mode name, "S" would never find "SSB".
CREATE INDEX [Modes per concurs.Buscar] ON [Modes per concurs] ([NUM CONTEST], [LLETRA]);
-- The imports look a mode up by its name.
CREATE INDEX [Modes per concurs.PrimaryKey] ON [Modes per concurs] ([NUM CONTEST], [MODE]);

CREATE TABLE [Estacions especials] (
    [NUM CONTEST]          INTEGER NOT NULL REFERENCES [Dades generals]([NUM CONTEST]) ON DELETE CASCADE,
    [INDICATIU]            TEXT NOT NULL COLLATE NOCASE,
    [ES MULTIPLICADOR]     INTEGER NOT NULL DEFAULT 0,
    [PUNTS]                INTEGER,
    [FACTOR MULTIPLICADOR] REAL,
    PRIMARY KEY ([NUM CONTEST], [INDICATIU])
);

-- No key of its own: the wizard's grid may hold a half-typed operator, and
-- the same operator listed twice harms nothing.
CREATE TABLE [Altres operadors] (
    [NUM CONTEST] INTEGER REFERENCES [Dades generals]([NUM CONTEST]) ON DELETE CASCADE,
    [INDICATIU]   TEXT COLLATE NOCASE,
    [NOM]         TEXT COLLATE NOCASE
);

CREATE INDEX [Altres operadors.ix_contest] ON [Altres operadors] ([NUM CONTEST]);

------------------------------------------------------------------------------
-- Program state, address book, grid layouts, modes, scratch
------------------------------------------------------------------------------

CREATE TABLE [Versio] (
    [VERSIO] TEXT COLLATE NOCASE
);

-- [DIF] is a signed span, not a moment: days and fraction of a day (as Jet
-- held it), subtracted from the computer's clock; Null means no offset.
CREATE TABLE [Dates] (
    [DIF]               REAL,
    [DATA OPTIMITZACIO] TEXT,
    [DATA BACKUP]       TEXT
);

CREATE TABLE [Indicatius] (
    [Indicatiu]  TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
    [Nom]        TEXT COLLATE NOCASE,
    [Direccio]   TEXT COLLATE NOCASE,
    [CodiPostal] TEXT COLLATE NOCASE,
    [Poblacio]   TEXT COLLATE NOCASE,
    [Provincia]  TEXT COLLATE NOCASE,
    [Pais]       TEXT COLLATE NOCASE,
    [email]      TEXT COLLATE NOCASE
);

CREATE TABLE [ConfigColumns] (
    [DATAFIELD]    TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
    [CODI]         INTEGER,
    [COLUMNA]      INTEGER,
    [CAPTION]      TEXT COLLATE NOCASE,
    [NUMBERFORMAT] TEXT COLLATE NOCASE,
    [WIDTH]        INTEGER,
    [VISIBLE]      INTEGER NOT NULL DEFAULT 0,
    [LOCKED]       INTEGER NOT NULL DEFAULT 0,
    [ALIGNMENT]    INTEGER
);

CREATE TABLE [CONFIGCONSULT] (
    [DATAFIELD]    TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
    [CODI]         INTEGER,
    [COLUMNA]      INTEGER,
    [CAPTION]      TEXT COLLATE NOCASE,
    [NUMBERFORMAT] TEXT COLLATE NOCASE,
    [WIDTH]        INTEGER,
    [VISIBLE]      INTEGER NOT NULL DEFAULT 0,
    [LOCKED]       INTEGER NOT NULL DEFAULT 0,
    [ALIGNMENT]    INTEGER
);

CREATE TABLE [Modes] (
    [LLETRA]          TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
    [MODE]            TEXT COLLATE NOCASE,
    [RST PER DEFECTE] TEXT COLLATE NOCASE
);

CREATE TABLE [COMODIN] (
    [C1] TEXT NOT NULL COLLATE NOCASE PRIMARY KEY
);

-- Mail settings of earlier releases; nothing reads them any more.
CREATE TABLE [INTERNET] (
    [USUARI]   TEXT COLLATE NOCASE,
    [PASSWORD] TEXT COLLATE NOCASE
);

------------------------------------------------------------------------------
-- QSL labels: the user's design and the factory design. The factory design is
-- copied over the user's column by column, so the twins keep one field order.
------------------------------------------------------------------------------

CREATE TABLE [Etiqueta Usuari] (
    [CODI]                     INTEGER,
    [AMPLADA]                  REAL,
    [ALTURA]                   REAL,
    [ETIQUETES DE COSTAT]      INTEGER,
    [ETIQUETES UN SOBRE ALTRA] INTEGER,
    [Espai de costat]          REAL,
    [Espais un sobre altre]    REAL,
    [MARGE SUPERIOR]           INTEGER,
    [NumQSOs]                  INTEGER DEFAULT 1
);

CREATE TABLE [Etiquetes Predefinides] (
    [CODI]                     INTEGER,
    [AMPLADA]                  REAL,
    [ALTURA]                   REAL,
    [ETIQUETES DE COSTAT]      INTEGER,
    [ETIQUETES UN SOBRE ALTRA] INTEGER,
    [Espai de costat]          REAL,
    [Espais un sobre altre]    REAL,
    [MARGE SUPERIOR]           INTEGER,
    [NumQSOs]                  INTEGER DEFAULT 1
);

CREATE TABLE [Contingut Etiqueta Usuari] (
    [CODI ETIQUETA] INTEGER,
    [NumQSO]        INTEGER DEFAULT 1,
    [D/R/L/Q]       TEXT COLLATE NOCASE,
    [RETOL]         TEXT COLLATE NOCASE,
    [CAMP]          TEXT COLLATE NOCASE,
    [X]             REAL,
    [Y]             REAL,
    [x2]            REAL,
    [y2]            REAL,
    [FONTNAME]      TEXT COLLATE NOCASE,
    [FONTSIZE]      REAL,
    [FONTBOLD]      INTEGER NOT NULL DEFAULT 0,
    [FONTITALIC]    INTEGER NOT NULL DEFAULT 0,
    [FONTUNDERLINE] INTEGER NOT NULL DEFAULT 0,
    [FONTCOLOR]     INTEGER
);

CREATE TABLE [Contingut Etiquetes Predefinides] (
    [CODI ETIQUETA] INTEGER,
    [NumQSO]        INTEGER DEFAULT 1,
    [D/R/L/Q]       TEXT COLLATE NOCASE,
    [RETOL]         TEXT COLLATE NOCASE,
    [CAMP]          TEXT COLLATE NOCASE,
    [X]             REAL,
    [Y]             REAL,
    [x2]            REAL,
    [y2]            REAL,
    [FONTNAME]      TEXT COLLATE NOCASE,
    [FONTSIZE]      REAL,
    [FONTBOLD]      INTEGER NOT NULL DEFAULT 0,
    [FONTITALIC]    INTEGER NOT NULL DEFAULT 0,
    [FONTUNDERLINE] INTEGER NOT NULL DEFAULT 0,
    [FONTCOLOR]     INTEGER
);

------------------------------------------------------------------------------
-- Saved queries
--
-- A view's columns answer to their plain names ([ID LLISTA], [NUL]). SQLite
-- does not let a condition on a view name a table inside it ([qso].[id]):
-- callers qualify with the view's own name ([LLIBRE CONSULTA].[ID]), or give
-- the view the table's name as alias:
--   SELECT * FROM [LLIBRE CONSULTA] AS [QSO] WHERE [qso].[id] > 0
------------------------------------------------------------------------------

-- The log of a list, written through by the triggers below.
CREATE VIEW [LLIBRE] AS
SELECT [QSO].*,
       (CASE WHEN [QSO].[REPETIT] <> 0 THEN 'Repetido'
             WHEN [QSO].[NUL] <> 0 THEN 'Nulo'
             ELSE 'Ok' END) COLLATE NOCASE AS [Status]
FROM [QSO];

-- A row added without an [ID] gets the next AutoNumber. SQLite's
-- last_insert_rowid() does not see rows added by a trigger, so the new [ID]
-- is read from the table (or the row is added to [QSO] directly).
CREATE TRIGGER [LLIBRE.insert] INSTEAD OF INSERT ON [LLIBRE]
BEGIN
    INSERT INTO [QSO] ([ID], [ID LLISTA], [NUM QSO], [DATA], [HORA], [PERIODE],
                       [INDICATIU], [INDICATIU NET], [RST ENVIAT], [CONTROL ENVIAT],
                       [RST REBUT], [CONTROL REBUT], [QTH LOCATOR], [GRID], [MODE],
                       [BANDA], [QRB], [PUNTS], [PUNTS2], [NUL], [REPETIT],
                       [ID REPETICIO], [ID MULTIPLICADOR], [ID MULTIPLICADOR 2],
                       [ID MULTIPLICADOR 3], [Multiplicadors], [DXCC], [ENVIO QSL], [Marca])
    VALUES (NEW.[ID], NEW.[ID LLISTA], NEW.[NUM QSO], NEW.[DATA], NEW.[HORA], NEW.[PERIODE],
            NEW.[INDICATIU], NEW.[INDICATIU NET], NEW.[RST ENVIAT], NEW.[CONTROL ENVIAT],
            NEW.[RST REBUT], NEW.[CONTROL REBUT], NEW.[QTH LOCATOR], NEW.[GRID], NEW.[MODE],
            NEW.[BANDA], NEW.[QRB], NEW.[PUNTS], NEW.[PUNTS2],
            coalesce(NEW.[NUL], 0), coalesce(NEW.[REPETIT], 0),
            NEW.[ID REPETICIO], NEW.[ID MULTIPLICADOR], NEW.[ID MULTIPLICADOR 2],
            NEW.[ID MULTIPLICADOR 3], NEW.[Multiplicadors], NEW.[DXCC], NEW.[ENVIO QSL],
            coalesce(NEW.[Marca], 0));
END;

-- The AutoNumber is not changed; [Status] is computed and ignored.
CREATE TRIGGER [LLIBRE.update] INSTEAD OF UPDATE ON [LLIBRE]
BEGIN
    UPDATE [QSO] SET
        [ID LLISTA] = NEW.[ID LLISTA], [NUM QSO] = NEW.[NUM QSO],
        [DATA] = NEW.[DATA], [HORA] = NEW.[HORA], [PERIODE] = NEW.[PERIODE],
        [INDICATIU] = NEW.[INDICATIU], [INDICATIU NET] = NEW.[INDICATIU NET],
        [RST ENVIAT] = NEW.[RST ENVIAT], [CONTROL ENVIAT] = NEW.[CONTROL ENVIAT],
        [RST REBUT] = NEW.[RST REBUT], [CONTROL REBUT] = NEW.[CONTROL REBUT],
        [QTH LOCATOR] = NEW.[QTH LOCATOR], [GRID] = NEW.[GRID], [MODE] = NEW.[MODE],
        [BANDA] = NEW.[BANDA], [QRB] = NEW.[QRB], [PUNTS] = NEW.[PUNTS], [PUNTS2] = NEW.[PUNTS2],
        [NUL] = coalesce(NEW.[NUL], 0), [REPETIT] = coalesce(NEW.[REPETIT], 0),
        [ID REPETICIO] = NEW.[ID REPETICIO], [ID MULTIPLICADOR] = NEW.[ID MULTIPLICADOR],
        [ID MULTIPLICADOR 2] = NEW.[ID MULTIPLICADOR 2], [ID MULTIPLICADOR 3] = NEW.[ID MULTIPLICADOR 3],
        [Multiplicadors] = NEW.[Multiplicadors], [DXCC] = NEW.[DXCC],
        [ENVIO QSL] = NEW.[ENVIO QSL], [Marca] = coalesce(NEW.[Marca], 0)
    WHERE [ID] = OLD.[ID];
END;

CREATE TRIGGER [LLIBRE.delete] INSTEAD OF DELETE ON [LLIBRE]
BEGIN
    DELETE FROM [QSO] WHERE [ID] = OLD.[ID];
END;

-- Every QSO with its own station's data. QSOs of part 0 have no part row and
-- stay out, as do the rows of old parts without a list.
CREATE VIEW [LLIBRE CONSULTA] AS
SELECT [QSO].*,
       (CASE WHEN [QSO].[REPETIT] <> 0 THEN 'Repetido'
             WHEN [QSO].[NUL] <> 0 THEN 'Nulo'
             ELSE 'Ok' END) COLLATE NOCASE AS [Status],
       [Llistes].[INDICATIU NET] AS [Jo],
       [Periodes].[QTH LOCATOR] AS [MeuQTH],
       [Periodes].[GRID] AS [MeuGRID],
       [Dades generals].[DENOMINACIO] AS [Denominacio]
FROM [Dades generals]
     INNER JOIN [Llistes] ON [Dades generals].[NUM CONTEST] = [Llistes].[NUM CONTEST]
     INNER JOIN [QSO] ON [Llistes].[ID LLISTA] = [QSO].[ID LLISTA]
     INNER JOIN [Periodes] ON [Periodes].[NUM LLISTA] = [Llistes].[ID LLISTA]
                          AND [Periodes].[NUM PERIODE] = [QSO].[PERIODE];

-- Contests for the selectors. A contest without parts is listed too, with a
-- Null date: oldest-first lists show it first, newest-first lists last.
CREATE VIEW [SELCONTEST] AS
SELECT [Dades generals].[NUM CONTEST] AS [NUM CONTEST],
       [Dades generals].[DENOMINACIO] AS [DENOMINACIO],
       (SELECT min([Periodes].[DATA INICI]) FROM [Periodes]
         WHERE [Periodes].[NUM CONTEST] = [Dades generals].[NUM CONTEST]) AS [DATA]
FROM [Dades generals];

-- The earliest moment and the lowest id of each multiplier key of a list's
-- valid QSOs, taken independently of each other.
CREATE VIEW [MULTISQSO] AS
SELECT [QSO].[ID LLISTA] AS [Id llista],
       [QSO].[ID MULTIPLICADOR] AS [ID Multiplicador],
       min([QSO].[DATA] || ' ' || [QSO].[HORA]) AS [Fech],
       min([QSO].[ID]) AS [Codi]
FROM [QSO]
WHERE [QSO].[NUL] = 0 AND [QSO].[REPETIT] = 0
GROUP BY [QSO].[ID LLISTA], [QSO].[ID MULTIPLICADOR];

CREATE VIEW [MULTIS2QSO] AS
SELECT [QSO].[ID LLISTA] AS [Id llista],
       [QSO].[ID MULTIPLICADOR 2] AS [ID Multiplicador 2],
       min([QSO].[DATA] || ' ' || [QSO].[HORA]) AS [Fech],
       min([QSO].[ID]) AS [Codi]
FROM [QSO]
WHERE [QSO].[NUL] = 0 AND [QSO].[REPETIT] = 0
GROUP BY [QSO].[ID LLISTA], [QSO].[ID MULTIPLICADOR 2];

CREATE VIEW [MULTIMODES] AS
SELECT [QSO].[ID LLISTA] AS [ID LLISTA],
       [QSO].[MODE] AS [MODE],
       count([QSO].[ID]) AS [QUANTS]
FROM [QSO]
WHERE [QSO].[PUNTS] > 0
GROUP BY [QSO].[ID LLISTA], [QSO].[MODE];

CREATE VIEW [MULTIMODES PERIODE] AS
SELECT [QSO].[ID LLISTA] AS [ID LLISTA],
       [QSO].[PERIODE] AS [PERIODE],
       [QSO].[MODE] AS [MODE],
       count([QSO].[ID]) AS [QUANTS]
FROM [QSO]
WHERE [QSO].[PUNTS] > 0
GROUP BY [QSO].[ID LLISTA], [QSO].[PERIODE], [QSO].[MODE];

-- The special stations worked on a list that give an extra multiplier. The
-- join does not match the contest: callers add [NUM CONTEST] to the condition.
CREATE VIEW [ESPECIALS MULTI] AS
SELECT [QSO].[ID LLISTA] AS [Id llista],
       [QSO].[INDICATIU] AS [Indicatiu],
       [Estacions especials].[ES MULTIPLICADOR] AS [Es multiplicador],
       [QSO].[REPETIT] AS [Repetit],
       [QSO].[NUL] AS [Nul],
       [Estacions especials].[NUM CONTEST] AS [Num Contest]
FROM [QSO]
     INNER JOIN [Estacions especials] ON [QSO].[INDICATIU NET] = [Estacions especials].[INDICATIU]
GROUP BY [QSO].[ID LLISTA], [QSO].[INDICATIU], [Estacions especials].[ES MULTIPLICADOR],
         [QSO].[REPETIT], [QSO].[NUL], [Estacions especials].[NUM CONTEST]
HAVING [Estacions especials].[ES MULTIPLICADOR] <> 0 AND [QSO].[REPETIT] = 0 AND [QSO].[NUL] = 0;

CREATE VIEW [ESPECIALS MULTI PER PERIODE] AS
SELECT [QSO].[ID LLISTA] AS [Id llista],
       [QSO].[INDICATIU] AS [Indicatiu],
       [QSO].[PERIODE] AS [Periode],
       [Estacions especials].[ES MULTIPLICADOR] AS [Es multiplicador],
       [QSO].[REPETIT] AS [Repetit],
       [QSO].[NUL] AS [Nul],
       [Estacions especials].[NUM CONTEST] AS [Num Contest]
FROM [QSO]
     INNER JOIN [Estacions especials] ON [QSO].[INDICATIU NET] = [Estacions especials].[INDICATIU]
GROUP BY [QSO].[ID LLISTA], [QSO].[INDICATIU], [QSO].[PERIODE], [Estacions especials].[ES MULTIPLICADOR],
         [QSO].[REPETIT], [QSO].[NUL], [Estacions especials].[NUM CONTEST]
HAVING [Estacions especials].[ES MULTIPLICADOR] <> 0 AND [QSO].[REPETIT] = 0 AND [QSO].[NUL] = 0;

-- Each flag is counted on its own: a QSO both annulled and duplicate counts
-- in both, since each total answers its own question.
CREATE VIEW [ANULATS PER LLISTA] AS
SELECT [QSO].[ID LLISTA] AS [ID LLISTA], count([QSO].[ID]) AS [QUANTS]
FROM [QSO]
WHERE [QSO].[NUL] <> 0
GROUP BY [QSO].[ID LLISTA];

CREATE VIEW [REPETITS PER LLISTA] AS
SELECT [QSO].[ID LLISTA] AS [ID LLISTA], count([QSO].[ID]) AS [QUANTS]
FROM [QSO]
WHERE [QSO].[REPETIT] <> 0
GROUP BY [QSO].[ID LLISTA];

-- Activity and worked squares count what was worked: annulled QSOs are left
-- out, duplicates stay in (as in the dossier's other summaries).
CREATE VIEW [QSOS PER HORA] AS
SELECT [QSO].[PERIODE] AS [PERIODE],
       [QSO].[ID LLISTA] AS [ID LLISTA],
       [QSO].[DATA] AS [DATA],
       CAST(substr([QSO].[HORA], 1, 2) AS INTEGER) AS [H],
       count([QSO].[ID]) AS [QUANTS]
FROM [QSO]
WHERE [QSO].[NUL] = 0 AND [QSO].[DATA] IS NOT NULL AND [QSO].[HORA] IS NOT NULL
GROUP BY [QSO].[PERIODE], [QSO].[ID LLISTA], [QSO].[DATA], CAST(substr([QSO].[HORA], 1, 2) AS INTEGER);

CREATE VIEW [QSO per grid] AS
SELECT [QSO].[ID LLISTA] AS [ID LLISTA],
       [QSO].[GRID] AS [GRID],
       count([QSO].[ID]) AS [QUANTS]
FROM [QSO]
WHERE [QSO].[NUL] = 0 AND [QSO].[GRID] IS NOT NULL AND [QSO].[GRID] <> ''
GROUP BY [QSO].[ID LLISTA], [QSO].[GRID];

CREATE VIEW [QSO PER PERIODE] AS
SELECT [QSO].[ID LLISTA] AS [Id llista],
       [QSO].[PERIODE] AS [Periode],
       count([QSO].[ID]) AS [Quants],
       [Periodes].[DATA INICI] AS [Data inici],
       [Periodes].[DATA FINAL] AS [Data final],
       [Periodes].[HORA INICI] AS [Hora inici],
       [Periodes].[HORA FINAL] AS [Hora final]
FROM [QSO]
     INNER JOIN [Periodes] ON [QSO].[PERIODE] = [Periodes].[NUM PERIODE]
                          AND [QSO].[ID LLISTA] = [Periodes].[NUM LLISTA]
GROUP BY [QSO].[ID LLISTA], [QSO].[PERIODE], [Periodes].[DATA INICI], [Periodes].[DATA FINAL],
         [Periodes].[HORA INICI], [Periodes].[HORA FINAL];

-- The valid QSOs a QSL label can show; [Jo] is the list's callsign as entered.
CREATE VIEW [DADES ETIQUETA] AS
SELECT [Llistes].[INDICATIU] AS [Jo],
       [Periodes].[QTH LOCATOR] AS [MeuQTH],
       [QSO].[INDICATIU] AS [Indicatiu],
       [QSO].[DATA] AS [Data],
       [QSO].[HORA] AS [Hora],
       [QSO].[BANDA] AS [Banda],
       [QSO].[MODE] AS [Mode],
       [QSO].[RST ENVIAT] AS [RST Enviat],
       [QSO].[CONTROL ENVIAT] AS [Control Enviat],
       [QSO].[QTH LOCATOR] AS [QTH Locator],
       [QSO].[QRB] AS [QRB],
       [Dades generals].[DENOMINACIO] AS [Denominacio],
       [Dades generals].[NUM CONTEST] AS [Num Contest],
       [Llistes].[ID LLISTA] AS [Id llista],
       [QSO].[ID] AS [ID],
       [QSO].[ENVIO QSL] AS [Envio QSL],
       [Llistes].[TX/RX] AS [TX/RX],
       [Llistes].[ANTENA] AS [Antena],
       [QSO].[REPETIT] AS [Repetit],
       [QSO].[NUL] AS [Nul]
FROM [Dades generals]
     INNER JOIN [Llistes] ON [Dades generals].[NUM CONTEST] = [Llistes].[NUM CONTEST]
     INNER JOIN [QSO] ON [Llistes].[ID LLISTA] = [QSO].[ID LLISTA]
     INNER JOIN [Periodes] ON [QSO].[ID LLISTA] = [Periodes].[NUM LLISTA]
                          AND [QSO].[PERIODE] = [Periodes].[NUM PERIODE]
WHERE [QSO].[REPETIT] = 0 AND [QSO].[NUL] = 0;

-- scoring
-- The totals and multiplier count of a list, taken after every edit of one
-- of its QSOs, read these columns only; the statistics panel, refreshed
-- after every QSO entered, reads the second set. Neither index leads with
-- [NUL] or [REPETIT], so a seek by list and callsign keeps its own index.
CREATE INDEX [QSO.ix_list_scoring] ON [QSO] ([ID LLISTA], [ID MULTIPLICADOR], [NUL], [REPETIT], [PERIODE], [MODE], [PUNTS], [PUNTS2]);
CREATE INDEX [QSO.ix_list_distance] ON [QSO] ([ID LLISTA], [QRB], [GRID], [DXCC], [NUL], [REPETIT]);
-- Opening a log clears the credits the recount gave: only the QSOs that
-- hold one are sought, so an opening with nothing to clear reads a few pages.
CREATE INDEX [QSO.ix_list_credited] ON [QSO] ([ID LLISTA]) WHERE [Multiplicadors] IS NOT 0;

-- log order: a new row is prefilled from the list's latest QSO and its
-- highest serial, and the grid reads the list in one of these two orders.
CREATE INDEX [QSO.ix_list_time] ON [QSO] ([ID LLISTA], [DATA], [HORA], [NUM QSO]);
CREATE INDEX [QSO.ix_list_serial] ON [QSO] ([ID LLISTA], [NUM QSO]);
-- The next serial is the highest sent one read as a number; the expression
-- takes the column's collation, as the query's ORDER BY does.
CREATE INDEX [QSO.ix_list_sent] ON [QSO] ([ID LLISTA], CAST([CONTROL ENVIAT] AS INTEGER) COLLATE NOCASE);

-- map: after every QSO edit the log asks whether a square still has a valid
-- QSO in the list, sought by its square.
CREATE INDEX [QSO.ix_list_grid] ON [QSO] ([ID LLISTA], [GRID]);
-- The statistics panel counts the list's squares and countries by seeking
-- from one to the next.
CREATE INDEX [QSO.ix_list_country] ON [QSO] ([ID LLISTA], [DXCC]);

-- tools
-- The log checker looks up every QSO's cleaned callsign among all QSOs of
-- the database, at any locator or at one given locator.
CREATE INDEX [QSO.ix_call_locator] ON [QSO] ([INDICATIU NET], [QTH LOCATOR]);

-- changes: a station reading the list in again after another one wrote it
-- reads only the QSOs changed or deleted since its last read, each under a
-- number that only grows (those added come after the highest [ID] it read).
-- The program writes each record in the transaction of the write it records,
-- on its own folder and on another station's alike; a write that leaves a
-- QSO as it was (most of a recount's) is no change. [ID] 0 stands for
-- changes a station that keeps no record made: the whole list is read.
CREATE TABLE [QSO canvis] (
    [VERSIO] INTEGER PRIMARY KEY AUTOINCREMENT,
    [ID]     INTEGER NOT NULL
);
CREATE INDEX [QSO canvis.ix_qso] ON [QSO canvis] ([ID]);

-- figures: what a list's QSOs add up to (their count, points and distances,
-- and for each figure counted by distinct values, how many there are), kept
-- by the program in the transaction of each write of a QSO, so that the
-- totals read after a QSO cost the same at any size of the list. A list
-- whose [FIGURE] '' row is missing is counted again in whole when read;
-- list 0's 'commits' is the file's count of commits when they were last
-- kept: a station of a build that keeps none writes past it, and every
-- list is then counted again. No key to [Llistes]: a station of an earlier
-- build takes the folder with tables it does not know, not with their ties.
-- Tables with a rowid, as every other: readers of a whole table (a carry
-- resumed, a transfer, a station of an earlier build) read in rowid order.
CREATE TABLE [ListFigures] (
    [ID LLISTA] INTEGER NOT NULL,
    [FIGURE]    TEXT NOT NULL,
    [AMOUNT]    NOT NULL,
    PRIMARY KEY ([ID LLISTA], [FIGURE])
);
-- The QSOs of a list with each value of a figure counted by distinct values
-- (squares, countries, multiplier keys, modes), compared as the QSO's
-- fields are.
CREATE TABLE [ListValues] (
    [ID LLISTA] INTEGER NOT NULL,
    [FIGURE]    TEXT NOT NULL,
    [VALUE]     TEXT NOT NULL COLLATE NOCASE,
    [QSOS]      INTEGER NOT NULL,
    PRIMARY KEY ([ID LLISTA], [FIGURE], [VALUE])
);
