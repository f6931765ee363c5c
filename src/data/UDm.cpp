#include "data/UDm.h"
#include "platform/Logging.h"

#include "data/SchemaVersion.h"
#include "platform/Win1252.h"

#include "platform/Ufuncoes.h"
#include "sql/SqlCharset.h"
#include "widgets/ErrorDisplay.h"

#include <QDate>
#include <QSysInfo>

#include <optional>

#include <initializer_list>

TDm *Dm = nullptr;

namespace {

// Label, edit mask and display format of one column, as grids and editors show it.
struct FieldLook
{
    const char *field;
    const char *label = nullptr;
    const char *mask = nullptr;
    const char *format = nullptr;
    int width = -1;
};

using Looks = std::initializer_list<FieldLook>;

const char *const kDateMask = "!99/99/9999;1;_";
const char *const kShortDateMask = "!99/99/00;1;_";
const char *const kMoney = "###,##0.00";

const Looks kUfLooks = {{"CODUF", "Código"}, {"DESCRICAO", "Descrição"}, {"SIGLA", "Sigla"}};
const Looks kCidadeLooks = {{"CODCIDADE", "Código"}, {"DESCRICAO", "Descrição"}, {"LKUF", "UF", nullptr, nullptr, 2}};
const Looks kPessoasLooks = {{"CODPESSOA", "Código"},
                             {"NOME", "Nome"},
                             {"FONE", "Fone", "(99)c999-9999;0;"},
                             {"CEP", nullptr, "99999-999;0;"},
                             {"DATACAD", nullptr, kDateMask},
                             {"DIAVENCIMENTO", "Dia de Venc."}};
const Looks kPessoaFisicoLooks = {{"CODCIDADE", "Natural de:"},
                                  {"CPF", nullptr, "999.999.999-99;0;"},
                                  {"CNPJ", nullptr, "99.999.999/9999-99;0;"},
                                  {"DATANASC", nullptr, kDateMask}};
const Looks kBeneficiariosLooks = {
        {"NOME", "Beneficiários"}, {"PARENTESCO", "Parentesco"}, {"DATANASC", "Dt.Nasc", kDateMask}};
const Looks kContratoLooks = {{"DATA", nullptr, kDateMask}};
const Looks kParcelasLooks = {
        {"VENCIMENTO", "Vencimento", kDateMask}, {"VALOR", "Valor", nullptr, kMoney}, {"MES", "Mês"}};
const Looks kSpParcelasLooks = {{"VALOR", nullptr, nullptr, kMoney}, {"VALORPAGO", nullptr, nullptr, kMoney}};
const Looks kRelatoriosLooks = {{"NOME", "Nome"}};
const Looks kContasReceberLooks = {{"CODPESSOA", "Cód Cliente"},
                                   {"NOME", "Nome"},
                                   {"VENCIMENTO", "Vencimento"},
                                   {"VALOR", "Valor", nullptr, kMoney},
                                   {"NRCONTRATO", "Nr.Contrato"}};
const Looks kPesqClientesLooks = {
        {"CODPESSOA", "Código"}, {"NOME", "Nome"}, {"FONE", "Fone"}, {"NRCONTRATO", "Nr.Contrato"}};
const Looks kConveniadosLooks = {{"NOME", "Nome"},
                                 {"ESPECIALIDADE", "Especialidade\\Ramo"},
                                 {"VALORCONSULTA", "Vl.Consulta", nullptr, kMoney},
                                 {"VALORPLANO", "Vl.Plano", nullptr, kMoney},
                                 {"FONE", "Fone"}};
const Looks kUsuariosLooks = {{"CODUSUARIO", "Código"}, {"LOGIN", "Login"}};
const Looks kAcessoLooks = {{"DESCRICAO", "Acesso"}};
const Looks kMovCxLooks = {{"DATA", nullptr, kShortDateMask},
                           {"VALOR", nullptr, nullptr, "R$ ###,##0.00"},
                           {"DATAPGTO", nullptr, kShortDateMask}};

void applyLooks(sql::Query &q, const Looks &looks)
{
    for (const FieldLook &look : looks) {
        sql::Field *f = q.findField(QString::fromLatin1(look.field));
        if (!f) continue;
        if (look.label) f->setDisplayLabel(QString::fromUtf8(look.label));
        if (look.mask) f->setEditMask(QString::fromLatin1(look.mask));
        if (look.format) f->setDisplayFormat(QString::fromLatin1(look.format));
        if (look.width > 0) f->setDisplayWidth(look.width);
    }
}

// The value of a column on the dataset's current row; null when there is none.
QVariant currentValue(sql::Query &q, const char *field)
{
    if (!q.isActive() || (q.state() == sql::DatasetState::Browse && q.isEmpty())) return {};
    sql::Field *f = q.findField(QString::fromLatin1(field));
    return f ? f->value() : QVariant();
}

void setIfKnown(sql::Query &q, const char *field, const QVariant &value)
{
    if (!value.isNull()) q.fieldByName(QString::fromLatin1(field)).setValue(value);
}

QStringList columns(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names)
        out << QString::fromLatin1(n);
    return out;
}

} // namespace

TDm::TDm(QObject *parent) : QObject(parent)
{
    Db.setDefaultTransaction(&Ts);
    setUpDatasets();
    Dm = this;
}

TDm::~TDm()
{
    emit destroying();
    if (Dm == this) Dm = nullptr;
    try {
        if (Db.isConnected()) Db.disconnect();
    } catch (const std::exception &e) {
        // Nobody is left to tell: the entry routine has committed already (or
        // said why not); whatever still failed here is for the log.
        qCCritical(lcData).noquote() << "Ao desconectar, o banco de dados recusou gravar o que estava pendente:"
                                     << ExceptionText(e);
    }
}

void TDm::CommitAll()
{
    for (sql::Transaction *t : {&Ts, &TsCadastros, &TsCadSimples, &TsRelatorios, &TsConf, &TsAltera})
        if (t->inTransaction()) t->commit();
}

void TDm::RollbackAll()
{
    std::optional<sql::Error> failure;
    for (sql::Transaction *t : {&Ts, &TsCadastros, &TsCadSimples, &TsRelatorios, &TsConf, &TsAltera}) {
        try {
            if (t->inTransaction()) t->rollback();
        } catch (const sql::Error &e) {
            if (!failure) failure = e;
        }
    }
    if (failure) throw *failure;
}

void TDm::setUpDatasets()
{
    using sql::UpdateSql;
    struct Table
    {
        sql::Query &q;
        sql::UpdateSql *up;
        const char *table;
        QStringList cols;
        const char *keyCol;
        const char *generator;
        bool applyAtOnce;
    };

    const Table tables[] = {
            {QUf, &UpUf, "UF", columns({"CODUF", "DESCRICAO", "SIGLA"}), "CODUF", "GEN_UF", true},
            {QCidade, &UpCidade, "CIDADES", columns({"CODCIDADE", "CODUF", "DESCRICAO"}), "CODCIDADE", "GEN_CIDADES",
             true},
            {QRamoAtiv, &UpRamoAtiv, "RAMOATIVIDADE", columns({"CODRAMO", "DESCRICAO"}), "CODRAMO", "GEN_RAMOATIVIDADE",
             true},
            {QPessoas, &UpPessoas, "PESSOAS",
             columns({"CODPESSOA", "NOME", "TIPO", "PESSOA", "ENDERECO", "BAIRRO", "FONE", "CEP", "DATACAD", "CODRAMO",
                      "CODCIDADE", "STATUS", "LIXEIRA", "DIAVENCIMENTO"}),
             "CODPESSOA", "GEN_PESSOAS", true},
            {QPessoaFisico, &UpPessoaFisico, "PESSOAFISICA",
             columns({"CODPESSOA", "CODCIDADE", "RG", "CPF", "DATANASC", "ESTADOCIVIL"}), "CODPESSOA", nullptr, true},
            {QBeneficiarios, &UpBeneficiarios, "BENEFICIARIOS",
             columns({"CODBENEFICIARIO", "CODPESSOA", "NOME", "PARENTESCO", "DATANASC"}), "CODBENEFICIARIO",
             "GEN_BENEFICIARIOS", true},
            // The address dialog applies its own updates.
            {QEnderecos, &UpEnderecos, "OUTROSENDERECOS",
             columns({"CODENDERECO", "CODPESSOA", "LOGRADOURO", "NR", "BAIRRO", "CEP", "CODCIDADE", "COMPLEMENTO",
                      "TIPO"}),
             "CODENDERECO", "GEN_OUTROSENDERECOS", false},
            {QContrato, &UpContrato, "CONTRATOS",
             columns({"CODCONTRATO", "CODPESSOA", "DATA", "PERCENTAGEM", "GRUPO", "NRPACELAS", "VALORBASE",
                      "NRCONTRATO"}),
             "CODCONTRATO", "GEN_CONTRATOS", true},
            {QParcelasContrato, &UpParcelasContrato, "PARCELASCONTRATO",
             columns({"CODPARCELACONTRATO", "CODCONTRATO", "VENCIMENTO", "VALOR", "MES", "PAGO"}), "CODPARCELACONTRATO",
             "GEN_PARCELASCONTRATO", true},
            {QRelatorios, &UpRelatorios, "RELATORIOS", columns({"CODRELATORIO", "CODEMPRESA", "NOME", "TIPO"}),
             "CODRELATORIO", "CODIGOS", true},
            {QEmpresa, &UpEmpresa, "EMPRESA",
             columns({"CODEMPRESA", "CODCIDADE", "RAZASOCIAL", "NOMEFANTAZIA", "CNPJ"}), "CODEMPRESA", "CODIGOS", true},
            {QConf, &UpConf, "CONF", columns({"CODCONF", "SALARIOBASE"}), "CODCONF", "CODIGOS", true},
            // Values only: the generation of receivables never touches PAGO.
            {QAlteraParcela, &UpAlteraParcela, "PARCELASCONTRATO",
             columns({"CODPARCELACONTRATO", "CODCONTRATO", "VENCIMENTO", "VALOR", "MES"}), "CODPARCELACONTRATO",
             nullptr, true},
            {QConveniados, &UpConveniados, "CONVENIADOS",
             columns({"CODCONVENIADOS", "CODCIDADE", "NOME", "ESPECIALIDADE", "ENDERECO", "BAIRRO", "VALORCONSULTA",
                      "VALORPLANO", "OBS", "FONE"}),
             "CODCONVENIADOS", "GEN_CONVENIADOS", true},
            {Qusuarios, &Upusuarios, "USUARIOS",
             columns({"CODUSUARIO", "LOGIN", "SENHA", "ADM", "USUARIO", "CREC", "CRECBIDAS", "EXRCBTO", "RECEBE",
                      "RELRCBIDAS", "EMP", "STATUS"}),
             "CODUSUARIO", "CODIGOS", true},
            {QAcessoUsu, &UpAcessoUsu, "ACESSO", columns({"CODACESSO", "CODUSUARIO", "DESCRICAO", "STATUS"}),
             "CODACESSO", "GEN_ACESSO", true},
            {QMovCx, &UpMovCx, "MOVCAIXADIA",
             columns({"CODMOVCX", "DATA", "VALOR", "DESCRICAO", "TIPO", "PAGO", "DATAPGTO"}), "CODMOVCX", "CODIGOS",
             true},
    };

    for (const Table &t : tables) {
        *t.up = UpdateSql::forTable(QString::fromLatin1(t.table), t.cols, QString::fromLatin1(t.keyCol));
        t.q.setUpdateObject(t.up);
        t.q.setApplyOnPost(t.applyAtOnce);
        if (t.generator) t.q.setGenerator(QString::fromLatin1(t.generator), QString::fromLatin1(t.keyCol), 1);
    }

    QUf.setSql(QStringList {"select * from UF", "ORDER BY DESCRICAO"});
    QCidade.setSql(QStringList {"select * from CIDADES", "ORDER BY DESCRICAO"});
    QRamoAtiv.setSql(QStringList {"select * from RAMOATIVIDADE", "ORDER BY DESCRICAO"});
    QPessoas.setSql(QStringList {"select * from PESSOAS", "ORDER BY NOME"});
    QPessoaFisico.setSql(QStringList {"select * from PESSOAFISICA", "WHERE CODPESSOA=:CODPESSOA"});
    QBeneficiarios.setSql(QStringList {"select * from BENEFICIARIOS", "WHERE CODPESSOA=:CODPESSOA"});
    QEnderecos.setSql(QStringList {"select * from OUTROSENDERECOS", "WHERE CODPESSOA=:CODPESSOA"});
    QContrato.setSql(QStringList {"select * from CONTRATOS", "WHERE CODPESSOA=:CODPESSOA"});
    QParcelasContrato.setSql(QStringList {"select * from PARCELASCONTRATO", "WHERE CODCONTRATO=:CODCONTRATO"});
    QSpParcelas.setSql(QStringList {"SELECT * FROM SPPARCELACLI(:CODPESSOA)", "ORDER BY VENCIMENTO"});
    QNrContrato.setSql(QStringList {"SELECT CAST(MAX(NRCONTRATO) AS INTEGER) AS NR FROM CONTRATOS"});
    QRelatorios.setSql(QStringList {"select * from RELATORIOS"});
    QEmpresa.setSql(QStringList {"select * from EMPRESA"});
    QConf.setSql(QStringList {"select * from CONF"});
    QGeraParcela.setSql(QStringList {"SELECT PC.CODPARCELACONTRATO, C.PERCENTAGEM FROM PARCELASCONTRATO PC",
                                     "JOIN CONTRATOS C ON (C.CODCONTRATO = PC.CODCONTRATO)",
                                     "WHERE EXTRACT(MONTH  FROM PC.VENCIMENTO)=:MES  AND EXTRACT(YEAR  FROM "
                                     "PC.VENCIMENTO)=:ANO AND PC.VALOR<=0"});
    QAlteraParcela.setSql(
            QStringList {"select * from PARCELASCONTRATO", "WHERE CODPARCELACONTRATO=:CODPARCELACONTRATO"});
    QContasReceber.setSql(QStringList {"SELECT * FROM  SPCONTASRECEBER CR"});
    QPesqClientes.setSql(QStringList {"SELECT * FROM SPCLIENTES"});
    QConveniados.setSql(QStringList {"select * from CONVENIADOS", "ORDER BY NOME"});
    Qusuarios.setSql(QStringList {"select * from USUARIOS", "WHERE STATUS = 'A'"});
    QAcessoUsu.setSql(QStringList {"select * from ACESSO", "WHERE CODUSUARIO=:CODUSUARIO", "ORDER BY DESCRICAO"});
    QUsuarioLogado.setSql(QStringList {"select * from USUARIOS", "WHERE LOGIN=:LOGIN"});
    QAcessLogado.setSql(QStringList {"select * from ACESSO", "WHERE CODUSUARIO=:CODUSUARIO", "ORDER BY DESCRICAO"});
    QMovCx.setSql(QStringList {"select * from MOVCAIXADIA"});

    // Details follow the current row of their master.
    for (sql::Query *q : {&QPessoaFisico, &QBeneficiarios, &QEnderecos, &QContrato, &QSpParcelas})
        q->setMasterSource(&DsPessoas);
    QParcelasContrato.setMasterSource(&DsContrato);
    QAcessoUsu.setMasterSource(&Dsusuarios);
    QAcessLogado.setMasterSource(&DsUsuarioLogado);

    QCidade.addLookupField(QStringLiteral("LKUF"), QStringLiteral("CODUF"), QUf, QStringLiteral("CODUF"),
                           QStringLiteral("SIGLA"));
    // A city list shows its state's abbreviation, so the states are there too.
    connect(&QCidade, &sql::Query::opened, this, [this] {
        if (QUf.isActive()) return;
        try {
            QUf.open();
        } catch (const std::exception &e) {
            // The cities are there; only their state column stays blank.
            ShowError(QStringLiteral("A lista de estados não pôde ser aberta; a coluna UF das cidades fica em "
                                     "branco.\n\n") +
                      ExceptionText(e));
        }
    });

    // Labels, masks and formats go onto the fields whenever a dataset lays out
    // its columns (the SQL of several is replaced at run time), before any grid
    // bound to it hears of the new layout.
    const auto decorate = [this](sql::Query &q, const Looks &looks) {
        connect(&q, &sql::Query::layoutReset, this, [&q, &looks] { applyLooks(q, looks); });
    };
    decorate(QUf, kUfLooks);
    decorate(QCidade, kCidadeLooks);
    decorate(QPessoas, kPessoasLooks);
    decorate(QPessoaFisico, kPessoaFisicoLooks);
    decorate(QBeneficiarios, kBeneficiariosLooks);
    decorate(QContrato, kContratoLooks);
    decorate(QParcelasContrato, kParcelasLooks);
    decorate(QAlteraParcela, kParcelasLooks);
    decorate(QSpParcelas, kSpParcelasLooks);
    decorate(QRelatorios, kRelatoriosLooks);
    decorate(QContasReceber, kContasReceberLooks);
    decorate(QPesqClientes, kPesqClientesLooks);
    decorate(QConveniados, kConveniadosLooks);
    decorate(Qusuarios, kUsuariosLooks);
    decorate(QUsuarioLogado, kUsuariosLooks);
    decorate(QAcessoUsu, kAcessoLooks);
    decorate(QAcessLogado, kAcessoLooks);
    decorate(QMovCx, kMovCxLooks);

    connect(&QParcelasContrato, &sql::Query::layoutReset, this, [this] {
        if (sql::Field *f = QParcelasContrato.findField(QStringLiteral("VENCIMENTO")))
            f->onChange = [this](sql::Field &field) { QParcelasContratoVENCIMENTOChange(field); };
    });

    QPessoas.afterInsert = [this](sql::Query &q) { QPessoasAfterInsert(q); };
    QPessoaFisico.afterInsert = [this](sql::Query &q) { QPessoaFisicoAfterInsert(q); };
    QBeneficiarios.afterInsert = [this](sql::Query &q) { QBeneficiariosAfterInsert(q); };
    QEnderecos.afterInsert = [this](sql::Query &q) { QEnderecosAfterInsert(q); };
    QContrato.afterInsert = [this](sql::Query &q) { QContratoAfterInsert(q); };
    QParcelasContrato.afterInsert = [this](sql::Query &q) { QParcelasContratoAfterInsert(q); };
    QRelatorios.afterInsert = [this](sql::Query &q) { QRelatoriosAfterInsert(q); };
    Qusuarios.afterInsert = [this](sql::Query &q) { QusuariosAfterInsert(q); };
    QAcessoUsu.afterInsert = [this](sql::Query &q) { QAcessoUsuAfterInsert(q); };
    QMovCx.afterInsert = [this](sql::Query &q) { QMovCxAfterInsert(q); };
}

void TDm::DataModuleCreate(const InstallCallback &install)
{
    const ConnectionSettings settings = ReadConnectionSettings(install);
    Connect(DatabaseNameFor(settings), ConnectionParamsFor(settings));
}

void TDm::Connect(const QString &databaseName, const QStringList &params)
{
    if (Db.isConnected()) Db.disconnect();
    if (BeforeConnect) BeforeConnect(databaseName, params);
    Db.setDatabaseName(databaseName);
    Db.params() = params;
    Db.connect();
    m_schemaVersion = schema::readSchemaVersion(Db, Ts);
    // The client's CNPJ is written only where the column exists.
    QStringList individual {QStringLiteral("CODPESSOA"), QStringLiteral("CODCIDADE"), QStringLiteral("RG"),
                            QStringLiteral("CPF"),       QStringLiteral("DATANASC"),  QStringLiteral("ESTADOCIVIL")};
    if (CollectionAvailable()) individual << QStringLiteral("CNPJ");
    UpPessoaFisico = sql::UpdateSql::forTable(QStringLiteral("PESSOAFISICA"), individual, QStringLiteral("CODPESSOA"));
    applySessionContext();
    QEmpresa.open();
    QConf.open();
}

bool TDm::SchemaOutdated() const
{
    return m_schemaVersion < schema::kSchemaVersion;
}

bool TDm::HistoryAvailable() const
{
    return m_schemaVersion >= schema::kHistoryVersion;
}

bool TDm::CashRightsGuarded() const
{
    return m_schemaVersion >= schema::kCashRightsVersion;
}

bool TDm::CollectionAvailable() const
{
    return m_schemaVersion >= schema::kCollectionVersion;
}

namespace {
// What the history's columns (VARCHAR(63), WIN1252) can hold; the triggers
// would otherwise refuse the change of money itself.
QString forHistory(const QString &text)
{
    QString out = text.trimmed().left(63);
    for (QChar &c : out)
        if (Win1252::fromUnicode(c.unicode()) < 0 || c.unicode() < 0x20) c = QLatin1Char('?');
    return out;
}
} // namespace

QString TDm::Workstation()
{
    return forHistory(QSysInfo::machineHostName());
}

QString TDm::OperatingSystemUser()
{
    for (const char *name : {"USER", "LOGNAME", "USERNAME"}) {
        const QString user = qEnvironmentVariable(name).trimmed();
        if (!user.isEmpty()) return user;
    }
    return {};
}

void TDm::SetSessionUser(const QString &user)
{
    m_sessionUser = forHistory(user);
    if (Db.isConnected()) applySessionContext();
}

void TDm::applySessionContext()
{
    sql::Query q(Db, Ts);
    // A null value removes the variable: the triggers then take the database user.
    // Sent as UTF8, the wire's text, which the triggers read the context as; in
    // WIN1252 the user's COALESCE with CURRENT_USER would refuse an accent.
    q.setSql(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'VELMORA_USUARIO', :USUARIO), "
                            "RDB$SET_CONTEXT('USER_SESSION', 'VELMORA_ESTACAO', :ESTACAO) FROM RDB$DATABASE"));
    q.paramByName(QStringLiteral("USUARIO")).setValue(m_sessionUser.isEmpty() ? QVariant() : QVariant(m_sessionUser));
    const QString station = Workstation();
    q.paramByName(QStringLiteral("ESTACAO")).setValue(station.isEmpty() ? QVariant() : QVariant(station));
    q.open();
    q.close();
}

QList<sql::Query *> TDm::datasets()
{
    // Masters before their details, as declared.
    return {&QUf,          &QCidade,   &QRamoAtiv,         &QPessoas,       &QPessoaFisico,  &QBeneficiarios,
            &QEnderecos,   &QContrato, &QParcelasContrato, &QSpParcelas,    &QNrContrato,    &QRelatorios,
            &QEmpresa,     &QConf,     &QGeraParcela,      &QAlteraParcela, &QContasReceber, &QPesqClientes,
            &QConveniados, &Qusuarios, &QAcessoUsu,        &QUsuarioLogado, &QAcessLogado,   &QMovCx,
            &QExecutaSql};
}

TDm::OpenDatasets TDm::CloseConnection()
{
    OpenDatasets open;
    open.connected = Db.isConnected();
    for (sql::Query *q : datasets())
        if (q->isActive()) open.queries.append({q, q->recNo()});
    Db.disconnect();
    return open;
}

void TDm::Reconnect(const OpenDatasets &open)
{
    if (!open.connected) return;
    Db.connect();
    // The context belongs to the attachment: the new one needs it again.
    applySessionContext();
    for (const auto &[q, row] : open.queries) {
        // A detail may have been opened by its master already.
        if (!q->isActive()) q->open();
        if (row >= 0 && !q->isEmpty()) q->setRecNo(row);
    }
}

void TDm::OpenLoggedUser(const QString &login)
{
    QUsuarioLogado.close();
    QStringList lines {"select * from USUARIOS", "WHERE STATUS='A'"};
    // The login travels wider than its column, so a longer one is nobody's
    // instead of refused by the database; so is one WIN1252 cannot hold.
    constexpr int kWidest = 1000;
    const bool possible = login.size() <= kWidest && sql::win1252::canEncode(login);
    if (!login.isEmpty())
        lines << (possible ? QStringLiteral("AND LOGIN=CAST(:LOGIN AS VARCHAR(%1))").arg(kWidest)
                           : QStringLiteral("AND 1 = 0"));
    QUsuarioLogado.setSql(lines);
    if (!login.isEmpty() && possible) QUsuarioLogado.paramByName(QStringLiteral("LOGIN")).setValue(login);
    QUsuarioLogado.open();
}

void TDm::KeepLoggedUser(int codUsuario)
{
    QUsuarioLogado.close();
    QUsuarioLogado.setSql(QStringList {"select * from USUARIOS", "WHERE STATUS='A'", "AND CODUSUARIO=:CODUSUARIO"});
    QUsuarioLogado.paramByName(QStringLiteral("CODUSUARIO")).setValue(codUsuario);
    QUsuarioLogado.open();
}

void TDm::OpenPerson(const QString &codPessoa)
{
    // The key is pasted into the statement, so only a number may get there.
    bool ok = false;
    const int key = codPessoa.trimmed().toInt(&ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("Código de cliente inválido: \"%1\"").arg(codPessoa).toStdString());
    QPessoas.close();
    QPessoas.setSql(QStringList {"SELECT * FROM PESSOAS", QStringLiteral("WHERE CODPESSOA=") + QString::number(key)});
    QPessoas.open();
}

void TDm::PrepareOpenReceivables(const QString &condition, const QString &order)
{
    QContasReceber.close();
    QContasReceber.setSql(QStringList {"SELECT * FROM  SPCONTASRECEBER CR",
                                       "WHERE STATUS = 'A' AND (PAGO='N' OR PAGO IS NULL)", condition, order});
}

void TDm::ListReports(const QString &family)
{
    QRelatorios.close();
    // Wider than the column: a longer type matches nothing instead of being refused.
    QRelatorios.setSql(QStringList {"SELECT * FROM RELATORIOS", "WHERE TIPO = CAST(:TIPO AS VARCHAR(8191))"});
    QRelatorios.paramByName(QStringLiteral("TIPO")).setValue(family);
    QRelatorios.open();
}

void TDm::AddAccessRight(int codUsuario, const QString &descricao, const QString &status)
{
    QExecutaSql.close();
    QExecutaSql.setSql(QStringLiteral("EXECUTE PROCEDURE INSEREACESSO(:CODUSUARIO, :DESCRICAO, :STATUS)"));
    QExecutaSql.paramByName(QStringLiteral("CODUSUARIO")).setValue(codUsuario);
    QExecutaSql.paramByName(QStringLiteral("DESCRICAO")).setValue(descricao);
    QExecutaSql.paramByName(QStringLiteral("STATUS")).setValue(status);
    QExecutaSql.execSql();
    if (!Ts.inTransaction()) Ts.start();
    Ts.commitRetaining();
}

int TDm::NextContractNumber()
{
    try {
        QNrContrato.close();
        QNrContrato.open();
        const sql::Field &nr = QNrContrato.fieldByName(QStringLiteral("NR"));
        return nr.isNull() ? 1 : nr.asInteger() + 1;
    } catch (const std::exception &e) {
        // Number 0 would name no contract document of its own.
        throw sql::Error(QStringLiteral("Não foi possível obter o próximo número de contrato; o contrato não foi "
                                        "criado.\n\n") +
                         ExceptionText(e));
    }
}

void TDm::QPessoasAfterInsert(sql::Query &q)
{
    q.fieldByName(QStringLiteral("DATACAD")).setValue(QDate::currentDate());
    q.fieldByName(QStringLiteral("STATUS")).setValue(QStringLiteral("A"));
}

void TDm::QPessoaFisicoAfterInsert(sql::Query &q)
{
    setIfKnown(q, "CODPESSOA", currentValue(QPessoas, "CODPESSOA"));
    q.fieldByName(QStringLiteral("ESTADOCIVIL")).setValue(QStringLiteral("OU"));
}

void TDm::QBeneficiariosAfterInsert(sql::Query &q)
{
    setIfKnown(q, "CODPESSOA", currentValue(QPessoas, "CODPESSOA"));
}

void TDm::QEnderecosAfterInsert(sql::Query &q)
{
    setIfKnown(q, "CODPESSOA", currentValue(QPessoas, "CODPESSOA"));
}

void TDm::QContratoAfterInsert(sql::Query &q)
{
    int nr = 0;
    try {
        nr = NextContractNumber();
    } catch (...) {
        q.cancel(); // no contract row without its number
        throw;
    }
    q.fieldByName(QStringLiteral("NRCONTRATO")).setValue(nr);
    q.fieldByName(QStringLiteral("DATA")).setValue(QDate::currentDate());
    q.fieldByName(QStringLiteral("NRPACELAS")).setValue(12);
    setIfKnown(q, "CODPESSOA", currentValue(QPessoas, "CODPESSOA"));
}

void TDm::QParcelasContratoAfterInsert(sql::Query &q)
{
    setIfKnown(q, "CODCONTRATO", currentValue(QContrato, "CODCONTRATO"));
    q.fieldByName(QStringLiteral("PAGO")).setValue(QStringLiteral("N"));
}

void TDm::QRelatoriosAfterInsert(sql::Query &q)
{
    setIfKnown(q, "CODEMPRESA", currentValue(QEmpresa, "CODEMPRESA"));
}

void TDm::QusuariosAfterInsert(sql::Query &q)
{
    q.fieldByName(QStringLiteral("STATUS")).setValue(QStringLiteral("A"));
}

void TDm::QAcessoUsuAfterInsert(sql::Query &q)
{
    setIfKnown(q, "CODUSUARIO", currentValue(Qusuarios, "CODUSUARIO"));
    q.fieldByName(QStringLiteral("STATUS")).setValue(QStringLiteral("S"));
}

void TDm::QMovCxAfterInsert(sql::Query &q)
{
    q.fieldByName(QStringLiteral("DATA")).setValue(QDate::currentDate());
}

void TDm::QParcelasContratoVENCIMENTOChange(sql::Field &f)
{
    sql::Field &mes = f.dataset().fieldByName(QStringLiteral("MES"));
    const QString name = f.isNull() ? QString() : MonthName(f.asDate());
    if (name.isEmpty())
        mes.clear();
    else
        mes.setValue(name);
}
