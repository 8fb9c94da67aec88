-- As an earlier build (commit ab3d850) made this database: before the serial
-- holds and the indexes added since. Test data for folders of such builds.

-- Extres.mdb: reference data, settings and the tables shared by the stations
-- of a network. Shipped with the program and replaced by an upgrade.

-- Window texts per language: rows are recorded as windows load, and those
-- with traduir set replace the design texts.
CREATE TABLE [Retols] (
    [IDIOMA]    INTEGER,
    [FORMULARI] TEXT COLLATE NOCASE,
    [CONTROL]   TEXT COLLATE NOCASE,
    [INDEX]     INTEGER,
    [COLUMNA]   TEXT COLLATE NOCASE,
    [PROPIETAT] TEXT COLLATE NOCASE,
    [RETOL]     TEXT COLLATE NOCASE,
    [traduir]   INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY ([IDIOMA], [FORMULARI], [CONTROL], [INDEX], [COLUMNA], [PROPIETAT])
);

-- Exactly one row: the interface language from the next start.
CREATE TABLE [Quin Idioma] (
    [quinidioma] INTEGER
);

-- Operators working on this program folder's databases.
CREATE TABLE [Usuaris] (
    [Usuari]            TEXT COLLATE NOCASE,
    [HoraConnexio]      TEXT,
    [Control]           TEXT,
    [IDLlista]          INTEGER,
    [ActualitzarLlista] INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY ([Usuari])
);

-- Messages between operators; rows are only ever selected and deleted by
-- sender or recipient, so the table needs no key of its own.
CREATE TABLE [Chat] (
    [DataHora]          TEXT,
    [UsuariRemitent]    TEXT COLLATE NOCASE,
    [UsuariDestinatari] TEXT COLLATE NOCASE,
    [Missatge]          TEXT COLLATE NOCASE
);

-- Voice keyer settings, one row added by its settings window.
CREATE TABLE [Fitxers so] (
    [COM]         INTEGER,
    [FITXER SO 1] TEXT COLLATE NOCASE,
    [TEMPS 1]     REAL,
    [FITXER SO 2] TEXT COLLATE NOCASE,
    [TEMPS 2]     REAL,
    [ROGER BEEP]  INTEGER NOT NULL DEFAULT 0,
    [DEMORA]      INTEGER
);

-- Callsign prefixes and their countries.
CREATE TABLE [DXCC] (
    [PREFIX]  TEXT COLLATE NOCASE,
    [IDPais]  TEXT COLLATE NOCASE,
    [NomPais] TEXT COLLATE NOCASE,
    PRIMARY KEY ([PREFIX])
);

-- Opened by the log window and the EDI import; none of its fields is read.
CREATE TABLE [Prefixes] (
    [PREFIX]  TEXT COLLATE NOCASE,
    [IDPais]  TEXT COLLATE NOCASE,
    PRIMARY KEY ([PREFIX])
);

-- Regional exchange codes (provinces, Catalan counties) and the set each
-- belongs to; "CATA" is the Catalan set.
CREATE TABLE [Multiplicadors Comunidades] (
    [MATRICULA]          TEXT COLLATE NOCASE,
    [ID Multiplicador 3] TEXT COLLATE NOCASE,
    PRIMARY KEY ([MATRICULA])
);

-- Exchange codes that were replaced, with their current code.
CREATE TABLE [Matricules antigues] (
    [MATRICULA ANTIGA] TEXT COLLATE NOCASE,
    [MATRICULA NOVA]   TEXT COLLATE NOCASE,
    PRIMARY KEY ([MATRICULA ANTIGA])
);

-- Findings of the log checker, emptied at each check.
CREATE TABLE [Corrector] (
    [IDQSO]     INTEGER,
    [Proces]    TEXT COLLATE NOCASE,
    [Resultat]  TEXT COLLATE NOCASE,
    [Conclusio] TEXT COLLATE NOCASE
);

-- Contests found by the TACLog folder scan, emptied before each scan.
CREATE TABLE [ImportTAC] (
    [ID]          TEXT COLLATE NOCASE,
    [DENOMINACIO] TEXT COLLATE NOCASE,
    [INDICATIUS]  TEXT COLLATE NOCASE,
    [RUTES]       TEXT COLLATE NOCASE,
    [BANDES]      TEXT COLLATE NOCASE,
    PRIMARY KEY ([ID])
);
