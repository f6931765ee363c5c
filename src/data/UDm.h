#pragma once

// The data module: the one connection, its six transactions and the shared
// datasets every window binds to (Dm->DsPessoas ...), with the rules that put
// defaults and derived values into their rows.

#include "data/ConnectionSettings.h"

#include "sql/DataSource.h"
#include "sql/Database.h"
#include "sql/Error.h"
#include "sql/Field.h"
#include "sql/Query.h"
#include "sql/Transaction.h"
#include "sql/UpdateSql.h"

#include <QObject>
#include <QString>
#include <functional>
#include <stdexcept>

class TDm : public QObject
{
    Q_OBJECT
public:
    // Builds every component; nothing is connected or opened yet.
    explicit TDm(QObject *parent = nullptr);
    // Disconnecting commits the transactions still active.
    ~TDm() override;

    // Start-up: reads the settings (the installation runs through `install`
    // when the settings file is missing), connects and opens QEmpresa and QConf.
    // Throws InstallationCancelled when the installation was cancelled, and
    // sql::Error carrying the client's own text when the connection fails.
    void DataModuleCreate(const InstallCallback &install);

    // Sets the database name and the parameters of Db, connects and opens
    // QEmpresa and QConf. Throws sql::Error on failure.
    void Connect(const QString &databaseName, const QStringList &params);
    // Called by Connect with the name and parameters before it attaches; the
    // start-up looks at the database there. What it throws ends the attempt.
    std::function<void(const QString &databaseName, const QStringList &params)> BeforeConnect;

    // What the data module had open when its connection was closed for a
    // while (a backup), in the order the datasets were made.
    struct OpenDatasets
    {
        QList<QPair<sql::Query *, int>> queries; // with the current row
        bool connected = false;
    };
    // Closes the connection (the datasets close, active transactions commit)
    // and answers what was open.
    OpenDatasets CloseConnection();
    // Connects again with the same name and parameters and reopens those
    // datasets on their rows. Throws sql::Error when the connection fails.
    void Reconnect(const OpenDatasets &open);

    // QUsuarioLogado: every active user for an empty login, else that active user or nothing.
    void OpenLoggedUser(const QString &login);
    // QUsuarioLogado: exactly the active user with this key (the one the login accepted), or nothing.
    void KeepLoggedUser(int codUsuario);
    // Set by the login gate when the database had no active user at start-up:
    // nobody logs in and every right is allowed, for the whole run.
    void SetNobodyLogsIn() { m_nobodyLogsIn = true; }
    bool NobodyLogsIn() const { return m_nobodyLogsIn; }
    // The schema version of the database, read once when connecting
    // (schema::readSchemaVersion). On an older database the functions that
    // need newer objects stay off; the rest works as before.
    int SchemaVersion() const { return m_schemaVersion; }
    bool SchemaOutdated() const;
    // HISTORICO_FINANCEIRO and its triggers are there.
    bool HistoryAvailable() const;
    // The cash book's two commands ask for their rights: the database gave
    // them to its users (older ones leave the commands open to all, as before).
    bool CashRightsGuarded() const;
    // COBRANCA, BOLETOS and PESSOAFISICA.CNPJ are there.
    bool CollectionAvailable() const;

    // Who the history of money names for this attachment's changes: the
    // logged user, or the operating-system user when nobody logs in. Kept in
    // the attachment's USER_SESSION context (VELMORA_USUARIO) together with
    // the workstation (VELMORA_ESTACAO, the host name), and set again after a
    // reconnection. Characters the database cannot keep become '?'.
    void SetSessionUser(const QString &user);
    QString SessionUser() const { return m_sessionUser; }
    static QString Workstation();
    // The operating-system user running the program.
    static QString OperatingSystemUser();

    // QPessoas holds the one client whose key is `codPessoa`; its details follow.
    // Throws std::invalid_argument when the text is not an integer key.
    void OpenPerson(const QString &codPessoa);
    // Sets the four lines of QContasReceber without opening it: the caller sets
    // the parameters that the condition names and opens it.
    void PrepareOpenReceivables(const QString &condition, const QString &order);
    // QRelatorios holds the templates of one report family.
    void ListReports(const QString &family);
    // Runs INSEREACESSO and commits Ts keeping its context.
    void AddAccessRight(int codUsuario, const QString &descricao, const QString &status);

    // Highest NRCONTRATO plus one (1 for none). Throws sql::Error saying so when
    // it cannot be read: a contract is never numbered 0.
    int NextContractNumber();

    // The end of the run: every transaction of the module still active is
    // committed. Throws sql::Error on the first that fails (it and the ones
    // after it stay active, so the commit can be tried again).
    void CommitAll();
    // Leaving without that: every transaction still active is rolled back.
    // Throws the first failure after trying them all.
    void RollbackAll();

    // Connection and transactions.
    sql::Database Db;
    sql::Transaction Ts {Db};
    sql::Transaction TsCadastros {Db};
    sql::Transaction TsCadSimples {Db};
    sql::Transaction TsRelatorios {Db};
    sql::Transaction TsConf {Db};
    sql::Transaction TsAltera {Db};

    // Update objects.
    sql::UpdateSql UpUf, UpCidade, UpRamoAtiv, UpPessoas, UpPessoaFisico, UpBeneficiarios, UpEnderecos, UpContrato,
            UpParcelasContrato, UpRelatorios, UpEmpresa, UpConf, UpAlteraParcela, UpConveniados, Upusuarios,
            UpAcessoUsu, UpMovCx;

    // Datasets.
    sql::Query QUf {Db, TsCadSimples};
    sql::Query QCidade {Db, TsCadastros};
    sql::Query QRamoAtiv {Db, TsCadastros};
    sql::Query QPessoas {Db, TsCadastros};
    sql::Query QPessoaFisico {Db, TsCadastros};
    sql::Query QBeneficiarios {Db, TsCadastros};
    sql::Query QEnderecos {Db, TsCadastros};
    sql::Query QContrato {Db, TsCadastros};
    sql::Query QParcelasContrato {Db, TsCadastros};
    sql::Query QSpParcelas {Db, TsCadastros};
    sql::Query QNrContrato {Db, TsCadastros};
    sql::Query QRelatorios {Db, TsRelatorios};
    sql::Query QEmpresa {Db, Ts};
    sql::Query QConf {Db, TsConf};
    sql::Query QGeraParcela {Db, TsCadastros};
    sql::Query QAlteraParcela {Db, TsAltera};
    sql::Query QContasReceber {Db, TsCadastros};
    sql::Query QPesqClientes {Db, TsCadastros};
    sql::Query QConveniados {Db, TsCadastros};
    sql::Query Qusuarios {Db, TsCadastros};
    sql::Query QAcessoUsu {Db, TsCadastros};
    sql::Query QUsuarioLogado {Db, TsCadastros};
    sql::Query QAcessLogado {Db, TsCadastros};
    sql::Query QMovCx {Db, TsCadastros};
    sql::Query QExecutaSql {Db, Ts};

    // Data sources.
    sql::DataSource DsUf {&QUf};
    sql::DataSource DsCidade {&QCidade};
    sql::DataSource DsRamoAtiv {&QRamoAtiv};
    sql::DataSource DsPessoas {&QPessoas};
    sql::DataSource DsPessoaFisico {&QPessoaFisico};
    sql::DataSource DsBeneficiarios {&QBeneficiarios};
    sql::DataSource DsEnderecos {&QEnderecos};
    sql::DataSource DsContrato {&QContrato};
    sql::DataSource DsParcelasContrato {&QParcelasContrato};
    sql::DataSource DsSpParcelas {&QSpParcelas};
    sql::DataSource DsRelatorios {&QRelatorios};
    sql::DataSource DsEmpresa {&QEmpresa};
    sql::DataSource DsConf {&QConf};
    sql::DataSource DsContasReceber {&QContasReceber};
    sql::DataSource DsPesqClientes {&QPesqClientes};
    sql::DataSource DsConveniados {&QConveniados};
    sql::DataSource Dsusuarios {&Qusuarios};
    sql::DataSource DsAcessoUsu {&QAcessoUsu};
    sql::DataSource DsUsuarioLogado {&QUsuarioLogado};
    sql::DataSource DsAcessLogado {&QAcessLogado};
    sql::DataSource DsMovCx {&QMovCx};

    // AfterInsert defaults and the due-date rule.
    void QPessoasAfterInsert(sql::Query &q);
    void QPessoaFisicoAfterInsert(sql::Query &q);
    void QBeneficiariosAfterInsert(sql::Query &q);
    void QEnderecosAfterInsert(sql::Query &q);
    void QContratoAfterInsert(sql::Query &q);
    void QParcelasContratoAfterInsert(sql::Query &q);
    void QRelatoriosAfterInsert(sql::Query &q);
    void QusuariosAfterInsert(sql::Query &q);
    void QAcessoUsuAfterInsert(sql::Query &q);
    void QMovCxAfterInsert(sql::Query &q);
    void QParcelasContratoVENCIMENTOChange(sql::Field &f);

signals:
    // First thing the destructor does: windows bound to its datasets go with it.
    void destroying();

private:
    void setUpDatasets();
    QList<sql::Query *> datasets();
    void applySessionContext();
    bool m_nobodyLogsIn = false;
    int m_schemaVersion = 0;
    QString m_sessionUser;
};

// The one data module of the run; set while a TDm exists.
extern TDm *Dm;
