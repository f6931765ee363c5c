/*
 * Migration to schema version 4: one numbering for receipts and the record
 * of every receipt printed.
 *
 * Run by velmora-admin (create and upgrade) in ONE transaction: no COMMIT in
 * here, and no statement may use a table this script creates (Firebird sees
 * it only after the commit). The last statement sets the version.
 *
 * A receipt gets its number from GEN_NUMERO_RECIBO when it is first printed,
 * whether it is for an instalment's receipt (RECEBIMENTOS) or for a paid
 * cash-book entry (MOVCAIXADIA), so no two receipts share a number. Every
 * print is a row of RECIBOS_EMITIDOS: the first is VIA 1, each reprint of the
 * same receipt keeps its number with the next VIA. Who, where and when come
 * from RECIBOS_EMITIDOS_BI as for the history of money; rows are never
 * changed nor deleted.
 */

CREATE GENERATOR GEN_NUMERO_RECIBO;
CREATE GENERATOR GEN_RECIBOS_EMITIDOS;

CREATE TABLE RECIBOS_EMITIDOS (
  CODRECIBOEMITIDO  INTEGER NOT NULL,
  NUMERO            INTEGER NOT NULL,
  VIA               INTEGER NOT NULL,
  ORIGEM            CHAR(1) NOT NULL,
  CODRECEBIMENTO    INTEGER,
  CODMOVCX          INTEGER,
  DATA              DATE,
  VALOR             DOUBLE PRECISION,
  DESCRICAO         VARCHAR(150),
  DATAHORA          TIMESTAMP NOT NULL,
  USUARIO           VARCHAR(63),
  ESTACAO           VARCHAR(63),
  CONSTRAINT PK_RECIBOS_EMITIDOS PRIMARY KEY (CODRECIBOEMITIDO),
  CONSTRAINT UQ_RECIBOS_EMITIDOS_VIA UNIQUE (NUMERO, VIA),
  CONSTRAINT CK_RECIBOS_EMITIDOS_ORIGEM CHECK ((ORIGEM = 'P' AND CODRECEBIMENTO IS NOT NULL AND CODMOVCX IS NULL)
                                               OR (ORIGEM = 'C' AND CODMOVCX IS NOT NULL AND CODRECEBIMENTO IS NULL)),
  CONSTRAINT CK_RECIBOS_EMITIDOS_VIA CHECK (VIA >= 1)
);

/* No foreign keys: the record outlives the receipts and cash rows it names. */
CREATE INDEX IX_RECIBOS_EMITIDOS_RECEB ON RECIBOS_EMITIDOS (CODRECEBIMENTO);
CREATE INDEX IX_RECIBOS_EMITIDOS_MOVCX ON RECIBOS_EMITIDOS (CODMOVCX);

CREATE EXCEPTION EX_RECIBO_IMUTAVEL 'O registro de recibos emitidos não pode ser alterado nem apagado.';

SET TERM ^ ;

/* Key, time, user and workstation always come from here. */
CREATE TRIGGER RECIBOS_EMITIDOS_BI FOR RECIBOS_EMITIDOS
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  NEW.CODRECIBOEMITIDO = GEN_ID(GEN_RECIBOS_EMITIDOS, 1);
  NEW.DATAHORA = CURRENT_TIMESTAMP;
  NEW.USUARIO = SUBSTRING(COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'VELMORA_USUARIO'), CURRENT_USER)
                          FROM 1 FOR 63);
  NEW.ESTACAO = SUBSTRING(COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'VELMORA_ESTACAO'),
                                   RDB$GET_CONTEXT('SYSTEM', 'CLIENT_HOST'),
                                   RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS'))
                          FROM 1 FOR 63);
END^

CREATE TRIGGER RECIBOS_EMITIDOS_BU FOR RECIBOS_EMITIDOS
ACTIVE BEFORE UPDATE POSITION 0
AS
BEGIN
  EXCEPTION EX_RECIBO_IMUTAVEL
    'O registro de recibos emitidos não pode ser alterado (recibo ' || OLD.NUMERO || ', via ' || OLD.VIA || ').';
END^

CREATE TRIGGER RECIBOS_EMITIDOS_BD FOR RECIBOS_EMITIDOS
ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
  EXCEPTION EX_RECIBO_IMUTAVEL
    'O registro de recibos emitidos não pode ser apagado (recibo ' || OLD.NUMERO || ', via ' || OLD.VIA || ').';
END^

SET TERM ; ^

UPDATE VERSAO_ESQUEMA SET VERSAO = 4;
