/*
 * Migration to schema version 5: collection (bank slips and PIX).
 *
 * Run by velmora-admin (create and upgrade) in ONE transaction: no COMMIT in
 * here, and no statement may use a table this script creates (Firebird sees
 * it only after the commit). The last statement sets the version.
 *
 * COBRANCA holds the collection settings in one row (CODCOBRANCA 1), shared by
 * every workstation; until someone saves them the program reads the column
 * defaults (fine 2 %, interest 1 % a month). The beneficiary's name and
 * CNPJ/CPF stay in EMPRESA.
 *
 * BOLETOS holds every slip issued: one current slip (SITUACAO 'A') per
 * instalment; one replaced when the instalment's amount or due date changed
 * is kept as 'S'. The nosso número comes from GEN_NOSSO_NUMERO, outside any
 * transaction, so two workstations never get the same one. No foreign key to
 * the instalment: a slip the bank may have registered outlives it. Key, time,
 * user and workstation come from BOLETOS_BI, as in the history of money; a slip
 * is never changed but to be marked replaced, and never deleted.
 *
 * PESSOAFISICA gains CNPJ, the payer's number for clients of type "J".
 */

CREATE GENERATOR GEN_BOLETOS;
CREATE GENERATOR GEN_NOSSO_NUMERO;

CREATE TABLE COBRANCA (
  CODCOBRANCA          INTEGER NOT NULL,
  ENDERECO             VARCHAR(60),
  BAIRRO               VARCHAR(30),
  CEP                  CHAR(8),
  BANCO                VARCHAR(4),
  AGENCIA              VARCHAR(10),
  AGENCIADV            VARCHAR(1),
  CONTA                VARCHAR(15),
  CONTADV              VARCHAR(1),
  CARTEIRA             VARCHAR(5),
  CODBENEFICIARIO      VARCHAR(20),
  PRIMEIRONOSSONUMERO  BIGINT DEFAULT 1 NOT NULL,
  PIXTIPO              VARCHAR(10),
  PIXCHAVE             VARCHAR(77),
  PIXNOME              VARCHAR(25),
  PIXCIDADE            VARCHAR(15),
  PIXDEMONSTRACAO      CHAR(1),
  INSTRUCAO1           VARCHAR(80),
  INSTRUCAO2           VARCHAR(80),
  INSTRUCAO3           VARCHAR(80),
  MULTA                NUMERIC(5,2) DEFAULT 2 NOT NULL,
  JUROS                NUMERIC(5,2) DEFAULT 1 NOT NULL,
  CONSTRAINT PK_COBRANCA PRIMARY KEY (CODCOBRANCA),
  CONSTRAINT CK_COBRANCA_UMA CHECK (CODCOBRANCA = 1),
  /* Consumer law: a fine of at most 2 %. */
  CONSTRAINT CK_COBRANCA_MULTA CHECK (MULTA >= 0 AND MULTA <= 2),
  CONSTRAINT CK_COBRANCA_JUROS CHECK (JUROS >= 0 AND JUROS <= 100)
);

CREATE TABLE BOLETOS (
  CODBOLETO           INTEGER NOT NULL,
  CODPARCELACONTRATO  INTEGER NOT NULL,
  BANCO               VARCHAR(4) NOT NULL,
  NOSSONUMERO         BIGINT NOT NULL,
  NOSSONUMEROTEXTO    VARCHAR(30) NOT NULL,
  VENCIMENTO          DATE NOT NULL,
  VALOR               NUMERIC(18,2) NOT NULL,
  CODIGOBARRAS        CHAR(44) NOT NULL,
  LINHADIGITAVEL      CHAR(47) NOT NULL,
  SITUACAO            CHAR(1) DEFAULT 'A' NOT NULL,
  DATAHORA            TIMESTAMP NOT NULL,
  USUARIO             VARCHAR(63),
  ESTACAO             VARCHAR(63),
  SUBSTITUIDOEM       TIMESTAMP,
  CONSTRAINT PK_BOLETOS PRIMARY KEY (CODBOLETO),
  CONSTRAINT UQ_BOLETOS_NOSSONUMERO UNIQUE (BANCO, NOSSONUMERO),
  CONSTRAINT CK_BOLETOS_SITUACAO CHECK (SITUACAO IN ('A', 'S')),
  CONSTRAINT CK_BOLETOS_VALOR CHECK (VALOR > 0)
);

CREATE INDEX IX_BOLETOS_PARCELA ON BOLETOS (CODPARCELACONTRATO);
/* One current slip per instalment: replaced ones index as NULL, which a
   unique index takes any number of times. */
CREATE UNIQUE INDEX UX_BOLETOS_ATUAL ON BOLETOS
  COMPUTED BY (IIF(SITUACAO = 'A', CODPARCELACONTRATO, NULL));

CREATE EXCEPTION EX_BOLETO_IMUTAVEL 'Um boleto emitido não pode ser alterado nem apagado.';

ALTER TABLE PESSOAFISICA ADD CNPJ CHAR(14);

SET TERM ^ ;

CREATE TRIGGER BOLETOS_BI FOR BOLETOS
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  NEW.CODBOLETO = GEN_ID(GEN_BOLETOS, 1);
  NEW.DATAHORA = CURRENT_TIMESTAMP;
  NEW.SITUACAO = 'A';
  NEW.SUBSTITUIDOEM = NULL;
  NEW.USUARIO = SUBSTRING(COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'VELMORA_USUARIO'), CURRENT_USER)
                          FROM 1 FOR 63);
  NEW.ESTACAO = SUBSTRING(COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'VELMORA_ESTACAO'),
                                   RDB$GET_CONTEXT('SYSTEM', 'CLIENT_HOST'),
                                   RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS'))
                          FROM 1 FOR 63);
END^

/* The only change: a current slip marked replaced, with the time. */
CREATE TRIGGER BOLETOS_BU FOR BOLETOS
ACTIVE BEFORE UPDATE POSITION 0
AS
BEGIN
  IF (OLD.SITUACAO <> 'A' OR NEW.SITUACAO <> 'S'
      OR NEW.CODBOLETO IS DISTINCT FROM OLD.CODBOLETO
      OR NEW.CODPARCELACONTRATO IS DISTINCT FROM OLD.CODPARCELACONTRATO
      OR NEW.BANCO IS DISTINCT FROM OLD.BANCO
      OR NEW.NOSSONUMERO IS DISTINCT FROM OLD.NOSSONUMERO
      OR NEW.NOSSONUMEROTEXTO IS DISTINCT FROM OLD.NOSSONUMEROTEXTO
      OR NEW.VENCIMENTO IS DISTINCT FROM OLD.VENCIMENTO
      OR NEW.VALOR IS DISTINCT FROM OLD.VALOR
      OR NEW.CODIGOBARRAS IS DISTINCT FROM OLD.CODIGOBARRAS
      OR NEW.LINHADIGITAVEL IS DISTINCT FROM OLD.LINHADIGITAVEL
      OR NEW.DATAHORA IS DISTINCT FROM OLD.DATAHORA
      OR NEW.USUARIO IS DISTINCT FROM OLD.USUARIO
      OR NEW.ESTACAO IS DISTINCT FROM OLD.ESTACAO) THEN
    EXCEPTION EX_BOLETO_IMUTAVEL
      'O boleto ' || OLD.NOSSONUMEROTEXTO || ' não pode ser alterado; só marcado como substituído.';
  NEW.SUBSTITUIDOEM = CURRENT_TIMESTAMP;
END^

CREATE TRIGGER BOLETOS_BD FOR BOLETOS
ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
  EXCEPTION EX_BOLETO_IMUTAVEL 'O boleto ' || OLD.NOSSONUMEROTEXTO || ' não pode ser apagado.';
END^

SET TERM ; ^

UPDATE VERSAO_ESQUEMA SET VERSAO = 5;
