#pragma once

// The version of the database schema. db/schema.sql is version 1; each script
// in db/migrations raises it by one and records it in VERSAO_ESQUEMA (one row),
// which only velmora-admin creates and changes. The program reads it at start:
// functions that need newer objects stay off on an older database.

#include <QString>

namespace sql {
class Database;
class Transaction;
} // namespace sql

namespace schema {

// The version this build of the program and of velmora-admin is made for.
constexpr int kSchemaVersion = 8;
// The version of db/schema.sql alone, and of every database without VERSAO_ESQUEMA.
constexpr int kBaseSchemaVersion = 1;
// The first version with HISTORICO_FINANCEIRO and its triggers.
constexpr int kHistoryVersion = 2;
// The first version that refuses money in below R$ 0,01 and grants the rights
// of the cash book's two commands to every user of before.
constexpr int kCashRightsVersion = 3;
// The first version with one numbering for receipts (GEN_NUMERO_RECIBO) and
// the record of receipts printed (RECIBOS_EMITIDOS). Older: receipts print
// numbered by their own keys, unrecorded.
constexpr int kReceiptRecordVersion = 4;
// The first version with the collection settings (COBRANCA), the slips (BOLETOS)
// and the client's CNPJ (PESSOAFISICA.CNPJ).
constexpr int kCollectionVersion = 5;
// The first version with ESTATISTICAS_INDICES (the day's index statistics).
constexpr int kStatisticsVersion = 6;
// The first version with the fees of late instalments: grace and discount in
// COBRANCA, the office's holidays (FERIADOS), the parts of a receipt in
// RECEBIMENTOS and SPRECEBEPARCELA's optional fine, interest, discount and
// waiver.
constexpr int kLateFeesVersion = 8;

// The version of the attached database: VERSAO_ESQUEMA's value, or
// kBaseSchemaVersion when the table or its row is missing. Reads in `tr`
// (started when needed; left active). Throws sql::Error when the database
// cannot be read.
int readSchemaVersion(sql::Database &db, sql::Transaction &tr);

// Whether VERSAO_ESQUEMA exists (it may still lack its row).
bool hasVersionTable(sql::Database &db, sql::Transaction &tr);

// Whether the attached database has the tables of a Velmora database at all.
bool looksLikeVelmora(sql::Database &db, sql::Transaction &tr);

// What the program says once at start on a database older than it needs:
// the command that upgrades it, with the database's own path (for a name
// "host:/path", the path on that host), and what stays off until then.
QString outdatedSchemaText(int version, const QString &databaseName);

} // namespace schema
