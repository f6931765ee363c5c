/*
 * Migration to schema version 7: the names of the logged user and of the
 * workstation reach the money history, the receipts printed and the slips
 * letter for letter.
 *
 * Run by velmora-admin (create and upgrade) in ONE transaction: no COMMIT in
 * here, and no statement may use a table this script creates. The last
 * statement sets the version.
 *
 * RDB$GET_CONTEXT gives the bytes the program set, without a character set
 * (NONE). The program sends text as UTF8, so the triggers read
 * VELMORA_USUARIO and VELMORA_ESTACAO as UTF8 and the database converts them
 * to its own WIN1252 columns. Read as they were, an accented workstation name
 * was stored byte by byte ("ç" became "Ã§"), and the user's name was right
 * only because CURRENT_USER, its alternative, happens to be UTF8.
 */

SET TERM ^ ;

ALTER TRIGGER HISTORICO_FINANCEIRO_BI
AS
BEGIN
  NEW.CODHISTORICO = GEN_ID(GEN_HISTORICO_FINANCEIRO, 1);
  NEW.DATAHORA = CURRENT_TIMESTAMP;
  NEW.USUARIO = SUBSTRING(COALESCE(CAST(RDB$GET_CONTEXT('USER_SESSION', 'VELMORA_USUARIO')
                                        AS VARCHAR(255) CHARACTER SET UTF8),
                                   CURRENT_USER)
                          FROM 1 FOR 63);
  NEW.ESTACAO = SUBSTRING(COALESCE(CAST(RDB$GET_CONTEXT('USER_SESSION', 'VELMORA_ESTACAO')
                                        AS VARCHAR(255) CHARACTER SET UTF8),
                                   RDB$GET_CONTEXT('SYSTEM', 'CLIENT_HOST'),
                                   RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS'))
                          FROM 1 FOR 63);
END^

ALTER TRIGGER RECIBOS_EMITIDOS_BI
AS
BEGIN
  NEW.CODRECIBOEMITIDO = GEN_ID(GEN_RECIBOS_EMITIDOS, 1);
  NEW.DATAHORA = CURRENT_TIMESTAMP;
  NEW.USUARIO = SUBSTRING(COALESCE(CAST(RDB$GET_CONTEXT('USER_SESSION', 'VELMORA_USUARIO')
                                        AS VARCHAR(255) CHARACTER SET UTF8),
                                   CURRENT_USER)
                          FROM 1 FOR 63);
  NEW.ESTACAO = SUBSTRING(COALESCE(CAST(RDB$GET_CONTEXT('USER_SESSION', 'VELMORA_ESTACAO')
                                        AS VARCHAR(255) CHARACTER SET UTF8),
                                   RDB$GET_CONTEXT('SYSTEM', 'CLIENT_HOST'),
                                   RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS'))
                          FROM 1 FOR 63);
END^

ALTER TRIGGER BOLETOS_BI
AS
BEGIN
  NEW.CODBOLETO = GEN_ID(GEN_BOLETOS, 1);
  NEW.DATAHORA = CURRENT_TIMESTAMP;
  NEW.SITUACAO = 'A';
  NEW.SUBSTITUIDOEM = NULL;
  NEW.USUARIO = SUBSTRING(COALESCE(CAST(RDB$GET_CONTEXT('USER_SESSION', 'VELMORA_USUARIO')
                                        AS VARCHAR(255) CHARACTER SET UTF8),
                                   CURRENT_USER)
                          FROM 1 FOR 63);
  NEW.ESTACAO = SUBSTRING(COALESCE(CAST(RDB$GET_CONTEXT('USER_SESSION', 'VELMORA_ESTACAO')
                                        AS VARCHAR(255) CHARACTER SET UTF8),
                                   RDB$GET_CONTEXT('SYSTEM', 'CLIENT_HOST'),
                                   RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS'))
                          FROM 1 FOR 63);
END^

SET TERM ; ^

UPDATE VERSAO_ESQUEMA SET VERSAO = 7;
