/*
 * Migration to schema version 6: the day's index statistics.
 *
 * Run by velmora-admin (create and upgrade) in ONE transaction: no COMMIT in
 * here, and no statement may use a table this script creates. The last
 * statement sets the version.
 *
 * The first start of the program on a day recomputes the selectivity of
 * every index (SET STATISTICS INDEX) in the background. It claims the day by
 * inserting its row here in the same transaction as the recomputing: another
 * workstation starting meanwhile meets the row (held, or committed) and does
 * nothing, and a run that fails leaves no row, so the next start tries again.
 */

CREATE TABLE ESTATISTICAS_INDICES (
  DIA      DATE NOT NULL,
  DATAHORA TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  ESTACAO  VARCHAR(63),
  CONSTRAINT PK_ESTATISTICAS_INDICES PRIMARY KEY (DIA)
);

UPDATE VERSAO_ESQUEMA SET VERSAO = 6;
