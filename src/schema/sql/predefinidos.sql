-- Predefinidos.mdb: the contest templates offered when a contest is created.
-- Shipped with the program and replaced by an upgrade.

-- Groups of templates; Ordre 0 keeps a group out of the selector.
CREATE TABLE [Grups concursos] (
    [CODI GRUP]   INTEGER,
    [denominacio] TEXT COLLATE NOCASE,
    [Ordre]       INTEGER
);

-- One row per template. The list fields hold ";"-separated items: BANDES
-- one per list (MHz, optionally "/" and a mode) with FMults at the same
-- positions; MODES, LLETRES, FACTORS MULTIPLICADORS MODES and QSOS PER
-- MULTIPLICADOR one per mode.
CREATE TABLE [Predefinits] (
    [CODI]                            INTEGER,
    [CODI GRUP]                       INTEGER,
    [DENOMINACIO]                     TEXT COLLATE NOCASE,
    [Visible]                         INTEGER NOT NULL DEFAULT 0,
    [MES]                             INTEGER,
    [CAP DE SETMANA]                  INTEGER,
    [PERIODES]                        INTEGER,
    [BANDES]                          TEXT COLLATE NOCASE,
    [FMults]                          TEXT COLLATE NOCASE,
    [MODES]                           TEXT COLLATE NOCASE,
    [LLETRES]                         TEXT COLLATE NOCASE,
    [FACTORS MULTIPLICADORS MODES]    TEXT COLLATE NOCASE,
    [QSOS PER MULTIPLICADOR]          TEXT COLLATE NOCASE,
    [TIPUS DE CONTROLS]               INTEGER,
    [REPETIR QSOS]                    INTEGER NOT NULL DEFAULT 0,
    [METODE PUNTUACIO]                INTEGER,
    [PUNTS/KM]                        REAL,
    [PUNTS/QSO]                       REAL,
    [TIPUS PUNTUACIO FINAL]           INTEGER,
    [TIPUS MULTIPLICADORS]            INTEGER,
    [REPETIR MULTIPLICADORS]          INTEGER,
    [REPETIR MULTIPLICADORS PER MODE] INTEGER,
    [categories]                      TEXT COLLATE NOCASE,
    PRIMARY KEY ([CODI])
);

-- Special stations of the templates; NUM CONTEST holds the template's CODI.
CREATE TABLE [Estacions especials] (
    [NUM CONTEST]          INTEGER,
    [INDICATIU]            TEXT COLLATE NOCASE,
    [ES MULTIPLICADOR]     INTEGER NOT NULL DEFAULT 0,
    [PUNTS]                INTEGER,
    [FACTOR MULTIPLICADOR] REAL,
    PRIMARY KEY ([NUM CONTEST], [INDICATIU])
);
