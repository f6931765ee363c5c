#include "SampleData.h"

#include "DbAdmin.h"

#include "collection/BankLayouts.h"
#include "collection/CheckDigits.h"
#include "collection/PixCode.h"

#include "sql/Database.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QStringList>
#include <array>
#include <cstdint>

namespace dbadmin {
namespace {

// splitmix64: tiny, fast and specified here, so the rows never depend on the
// standard library's choice of distributions.
class Rng
{
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) { }
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return n <= 0 ? 0 : int(next() % std::uint64_t(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template<typename List>
    const auto &pick(const List &l)
    {
        return l[below(int(std::size(l)))];
    }

private:
    std::uint64_t m_state;
};

constexpr const char *kMaleNames[] = {
        "José",      "João",    "Antônio", "Francisco", "Carlos",  "Paulo",    "Pedro",   "Lucas",     "Luiz",
        "Marcos",    "Luís",    "Gabriel", "Rafael",    "Daniel",  "Marcelo",  "Bruno",   "Eduardo",   "Felipe",
        "Raimundo",  "Rodrigo", "Manoel",  "Mateus",    "André",   "Fernando", "Fábio",   "Leonardo",  "Gustavo",
        "Guilherme", "Leandro", "Tiago",   "Anderson",  "Ricardo", "Márcio",   "Jorge",   "Sebastião", "Alexandre",
        "Roberto",   "Edson",   "Diego",   "Vítor",     "Sérgio",  "Cláudio",  "Joaquim", "Otávio",    "Caio",
        "Vinícius",  "Renato",  "Júlio",   "Benedito",  "Geraldo"};
constexpr const char *kFemaleNames[] = {
        "Maria",   "Ana",       "Francisca", "Antônia", "Adriana",  "Juliana",   "Márcia",  "Fernanda",  "Patrícia",
        "Aline",   "Sandra",    "Camila",    "Amanda",  "Bruna",    "Jéssica",   "Letícia", "Júlia",     "Luciana",
        "Vanessa", "Mariana",   "Gabriela",  "Vera",    "Vitória",  "Larissa",   "Cláudia", "Beatriz",   "Luana",
        "Rita",    "Sônia",     "Renata",    "Eliane",  "Josefa",   "Simone",    "Natália", "Cristiane", "Carla",
        "Débora",  "Rosângela", "Jaqueline", "Rosa",    "Daniela",  "Aparecida", "Marlene", "Terezinha", "Raimunda",
        "Andréa",  "Fabiana",   "Lúcia",     "Raquel",  "Conceição"};
constexpr const char *kSurnames[] = {
        "Silva",     "Santos",    "Oliveira", "Souza",   "Rodrigues", "Ferreira",   "Alves",      "Pereira",
        "Lima",      "Gomes",     "Costa",    "Ribeiro", "Martins",   "Carvalho",   "Almeida",    "Lopes",
        "Soares",    "Fernandes", "Vieira",   "Barbosa", "Rocha",     "Dias",       "Nascimento", "Andrade",
        "Moreira",   "Nunes",     "Marques",  "Machado", "Mendes",    "Freitas",    "Cardoso",    "Ramos",
        "Gonçalves", "Santana",   "Teixeira", "Araújo",  "Pinto",     "Correia",    "Cavalcanti", "Monteiro",
        "Moura",     "Barros",    "Campos",   "Batista", "Azevedo",   "Figueiredo", "Conceição",  "Assunção",
        "D'Ávila",   "Brandão"};
constexpr const char *kStreetKinds[] = {"Rua", "Avenida", "Travessa", "Alameda", "Praça", "Rodovia"};
constexpr const char *kStreetNames[] = {
        "das Flores",     "São João",       "Sete de Setembro", "Tiradentes",          "Dom Pedro II",
        "Getúlio Vargas", "XV de Novembro", "Santos Dumont",    "Rui Barbosa",         "Marechal Deodoro",
        "da Paz",         "Castro Alves",   "Duque de Caxias",  "Presidente Vargas",   "Boa Vista",
        "das Acácias",    "Joaquim Nabuco", "José de Alencar",  "Barão do Rio Branco", "Padre Anchieta",
        "dos Andradas",   "Olavo Bilac",    "Princesa Isabel",  "Monteiro Lobato"};
constexpr const char *kDistricts[] = {"Centro",         "Jardim América",
                                      "Vila Nova",      "São José",
                                      "Santa Luzia",    "Boa Vista",
                                      "Planalto",       "Jardim das Palmeiras",
                                      "Cidade Nova",    "Bela Vista",
                                      "Santo Antônio",  "Industrial",
                                      "Primavera",      "Vila Operária",
                                      "Alto da Glória", "Parque São Jorge",
                                      "Esplanada",      "Nossa Senhora Aparecida"};
constexpr const char *kChildRelations[] = {"Filho(a)", "Filho", "Filha", "Neto(a)", "Enteado(a)"};
constexpr const char *kOtherRelations[] = {"Pai", "Mãe", "Irmão(ã)", "Sogro(a)", "Outros"};
constexpr const char *kMaritalStatus[] = {"CA", "SO", "DI", "OU"};
constexpr const char *kAddressKinds[] = {"Cobranca", "Comercial", "Outros"};
constexpr const char *kGroups[] = {"Família", "Empresarial", "Individual", "Sindicato"};
constexpr double kPercentages[] = {5.0, 7.5, 10.0, 12.5, 15.0, 20.0};
constexpr const char *kSpecialities[] = {
        "Clínico Geral", "Pediatria",    "Ginecologia",          "Cardiologia",  "Ortopedia",   "Oftalmologia",
        "Odontologia",   "Dermatologia", "Psicologia",           "Fisioterapia", "Laboratório", "Farmácia",
        "Ótica",         "Radiologia",   "Otorrinolaringologia", "Nutrição",     "Funerária"};
constexpr const char *kProviderPrefixes[] = {"Clínica",  "Consultório", "Centro Médico", "Laboratório",
                                             "Farmácia", "Ótica",       "Dr.",           "Dra."};
constexpr const char *kCashDescriptions[] = {
        "Taxa de adesão",     "Segunda via de carteirinha", "Consulta avulsa",   "Venda de material",
        "Mensalidade avulsa", "Acerto de convênio",         "Taxa de inscrição", "Doação"};

QString u(const char *s)
{
    return QString::fromUtf8(s);
}
QString digits(Rng &r, int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QChar('0' + r.below(10));
    return s;
}
QString validCpf(Rng &r)
{
    std::array<int, 11> v {};
    for (int i = 0; i < 9; ++i)
        v[i] = r.below(10);
    for (int k = 9; k < 11; ++k) {
        int sum = 0;
        for (int i = 0; i < k; ++i)
            sum += v[i] * (k + 1 - i);
        const int rest = (sum * 10) % 11;
        v[k] = rest == 10 ? 0 : rest;
    }
    QString s;
    for (int x : v)
        s += QChar('0' + x);
    return s;
}

// One prepared INSERT per table, run once per row: the statement is parsed
// once, and values travel as parameters (no quoting of generated text).
class Inserter
{
public:
    Inserter(sql::Database &db, sql::Transaction &tr, const QString &table, const QStringList &columns)
        : m_query(db, tr)
    {
        QStringList params;
        for (const QString &c : columns)
            params << QLatin1Char(':') + c;
        m_query.setSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
        for (const QString &c : columns)
            m_params.append(&m_query.paramByName(c));
    }
    void operator()(const QVariantList &values)
    {
        for (int i = 0; i < m_params.size(); ++i)
            m_params[i]->setValue(values.value(i));
        m_query.execSql();
    }

private:
    sql::Query m_query;
    QList<sql::Param *> m_params;
};

int countOf(sql::Database &db, sql::Transaction &tr, const QString &table)
{
    sql::Query qr(db, tr);
    qr.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM ") + table);
    qr.open();
    const int result = qr.field(0).asInteger();
    qr.close();
    return result;
}

QString personName(Rng &r, bool female, const QString &surname)
{
    QString name = QString::fromUtf8(female ? r.pick(kFemaleNames) : r.pick(kMaleNames));
    if (r.chance(35)) name += QLatin1Char(' ') + QString::fromUtf8(female ? r.pick(kFemaleNames) : r.pick(kMaleNames));
    if (r.chance(40))
        name += QLatin1String(" de ") + QString::fromUtf8(r.pick(kSurnames));
    else
        name += QLatin1Char(' ') + QString::fromUtf8(r.pick(kSurnames));
    return name + QLatin1Char(' ') + surname;
}

} // namespace

SampleCounts addSampleData(sql::Database &db, sql::Transaction &tr, int clients)
{
    SampleCounts c;
    if (clients <= 0) return c;
    if (countOf(db, tr, QStringLiteral("PESSOAS")) != 0)
        throw AdminError(QStringLiteral("O banco já tem clientes: os dados de exemplo só entram num banco novo."));
    const int cities = countOf(db, tr, QStringLiteral("CIDADES"));
    const int branches = countOf(db, tr, QStringLiteral("RAMOATIVIDADE"));
    if (cities == 0 || branches == 0)
        throw AdminError(QStringLiteral("Faltam as cidades e os ramos de atividade de referência."));

    int codigos = 0;
    const QVariant null;
    const auto orNull = [&](bool present, const QVariant &v) { return present ? v : null; };

    // The company and the configuration rows.
    {
        Rng r(0xC0FFEE);
        Inserter company(db, tr, QStringLiteral("EMPRESA"),
                         {"CODEMPRESA", "CODCIDADE", "RAZASOCIAL", "NOMEFANTAZIA", "CNPJ"});
        company({++codigos, 1 + r.below(cities), u("Velmora Assistência Familiar Ltda"), u("Velmora"), digits(r, 14)});
        Inserter conf(db, tr, QStringLiteral("CONF"), {"CODCONF", "SALARIOBASE"});
        conf({++codigos, 1518.0});
    }

    Inserter people(db, tr, QStringLiteral("PESSOAS"),
                    {"CODPESSOA", "NOME", "TIPO", "PESSOA", "ENDERECO", "BAIRRO", "FONE", "CEP", "DATACAD", "CODRAMO",
                     "CODCIDADE", "STATUS", "LIXEIRA", "DIAVENCIMENTO"});
    Inserter individuals(db, tr, QStringLiteral("PESSOAFISICA"),
                         {"CODPESSOA", "CODCIDADE", "RG", "CPF", "DATANASC", "ESTADOCIVIL"});
    Inserter beneficiaries(db, tr, QStringLiteral("BENEFICIARIOS"),
                           {"CODBENEFICIARIO", "CODPESSOA", "NOME", "PARENTESCO", "DATANASC"});
    Inserter addresses(
            db, tr, QStringLiteral("OUTROSENDERECOS"),
            {"CODENDERECO", "CODPESSOA", "LOGRADOURO", "NR", "BAIRRO", "CEP", "CODCIDADE", "COMPLEMENTO", "TIPO"});
    Inserter contracts(
            db, tr, QStringLiteral("CONTRATOS"),
            {"CODCONTRATO", "CODPESSOA", "DATA", "PERCENTAGEM", "GRUPO", "NRPACELAS", "VALORBASE", "NRCONTRATO"});

    const QDate anchor = kSampleAnchor;
    for (int i = 1; i <= clients; ++i) {
        Rng r(0x5EED0000ULL + std::uint64_t(i) * 7919ULL);
        const bool female = r.chance(52);
        const QString surname = u(r.pick(kSurnames));
        const QString name = personName(r, female, surname);
        const QDate registered = anchor.addDays(-r.between(0, 720));
        const int city = 1 + r.below(cities);
        const bool hasDueDay = r.chance(70);
        const int dueDay = 5 * r.between(1, 5);
        const QString street = u(r.pick(kStreetKinds)) + QLatin1Char(' ') + u(r.pick(kStreetNames)) +
                               QStringLiteral(", ") + QString::number(r.between(1, 3000));
        const QString district = u(r.pick(kDistricts));
        const QString phone = QString::number(r.between(11, 99)) + QChar('9') + digits(r, 7);
        const QString cep = digits(r, 8);
        const int branch = 1 + r.below(branches);
        const QString status = r.chance(93) ? QStringLiteral("A") : QStringLiteral("I");
        people({i, name, QStringLiteral("CLIENTE"), QStringLiteral("F"), street, district, phone, cep, registered,
                branch, city, status, QStringLiteral("N"), orNull(hasDueDay, dueDay)});
        ++c.clients;

        const QDate born = anchor.addDays(-r.between(18 * 365, 85 * 365));
        if (r.chance(92)) {
            const int birthCity = 1 + r.below(cities);
            const QString rg = digits(r, 2) + QLatin1Char('.') + digits(r, 3) + QLatin1Char('.') + digits(r, 3);
            const QString cpf = validCpf(r);
            individuals({i, birthCity, rg, cpf, born, u(r.pick(kMaritalStatus))});
            ++c.individuals;
        }

        const int weights = r.below(100);
        const int count = weights < 30 ? 0 : weights < 60 ? 1 : weights < 85 ? 2 : 3;
        for (int b = 0; b < count; ++b) {
            ++c.beneficiaries;
            QString relation;
            QDate bornB;
            if (b == 0 && r.chance(60)) {
                relation = u(female ? "Esposo" : "Esposa");
                bornB = born.addDays(r.between(-2000, 2000));
            } else if (r.chance(75)) {
                relation = u(r.pick(kChildRelations));
                bornB = born.addDays(r.between(18 * 365, 40 * 365));
                if (bornB > anchor) bornB = anchor.addDays(-r.between(30, 3000));
            } else {
                relation = u(r.pick(kOtherRelations));
                bornB = born.addDays(r.between(-30 * 365, 10 * 365));
            }
            const bool femaleB = r.chance(50);
            const QString nameB = personName(r, femaleB, surname);
            const bool knownBirth = r.chance(90);
            beneficiaries({c.beneficiaries, i, nameB, relation, orNull(knownBirth, bornB)});
        }

        if (r.chance(10)) {
            ++c.addresses;
            const QString road = u(r.pick(kStreetKinds)) + QLatin1Char(' ') + u(r.pick(kStreetNames));
            const QString number = QString::number(r.between(1, 3000));
            const QString districtB = u(r.pick(kDistricts));
            const QString cepB = digits(r, 8);
            const int cityB = 1 + r.below(cities);
            const bool hasComplement = r.chance(50);
            const QString complement = QStringLiteral("Sala ") + QString::number(r.between(1, 999));
            addresses({c.addresses, i, road, number, districtB, cepB, cityB, orNull(hasComplement, complement),
                       u(r.pick(kAddressKinds))});
        }

        if (r.chance(96)) {
            ++c.contracts;
            const double percentage = r.pick(kPercentages);
            const bool hasGroup = r.chance(60);
            const QString group = u(r.pick(kGroups));
            contracts({c.contracts, i, registered, QString::number(percentage, 'f', 2), orNull(hasGroup, group), 12,
                       1518.0, c.contracts});
        }
    }

    Inserter providerRows(db, tr, QStringLiteral("CONVENIADOS"),
                          {"CODCONVENIADOS", "CODCIDADE", "NOME", "ESPECIALIDADE", "ENDERECO", "BAIRRO",
                           "VALORCONSULTA", "VALORPLANO", "OBS", "FONE"});
    const int providers = clients / 50 + 10;
    for (int i = 1; i <= providers; ++i) {
        Rng r(0xC0DE0000ULL + std::uint64_t(i) * 104729ULL);
        const QString prefix = u(r.pick(kProviderPrefixes));
        QString name;
        if (prefix.startsWith(QLatin1String("Dr"))) {
            const QString surname = u(r.pick(kSurnames));
            name = prefix + QLatin1Char(' ') + personName(r, prefix == QLatin1String("Dra."), surname);
        } else {
            name = prefix + QLatin1Char(' ') + u(r.pick(kStreetNames));
        }
        const int city = 1 + r.below(cities);
        const QString speciality = u(r.pick(kSpecialities));
        const QString street = u(r.pick(kStreetKinds)) + QLatin1Char(' ') + u(r.pick(kStreetNames)) +
                               QStringLiteral(", ") + QString::number(r.between(1, 3000));
        const QString district = u(r.pick(kDistricts));
        const double consult = 80.0 + 10.0 * r.below(30);
        const bool planPrice = r.chance(80);
        const bool hasNote = r.chance(30);
        const QString phone = QStringLiteral("(") + QString::number(r.between(11, 99)) + QStringLiteral(") ") +
                              digits(r, 4) + QLatin1Char('-') + digits(r, 4);
        providerRows({i, city, name.left(70), speciality, street, district, consult, orNull(planPrice, consult * 0.6),
                      orNull(hasNote, QByteArray("Atende de segunda a sexta.")), phone});
        ++c.providers;
    }

    Inserter cashRows(db, tr, QStringLiteral("MOVCAIXADIA"),
                      {"CODMOVCX", "DATA", "VALOR", "DESCRICAO", "TIPO", "PAGO", "DATAPGTO"});
    const int cash = clients / 20 + 10;
    for (int i = 1; i <= cash; ++i) {
        Rng r(0xCA5B0000ULL + std::uint64_t(i) * 15485863ULL);
        const QDate day = anchor.addDays(-r.between(-30, 180));
        const int kind = r.below(100); // cash entry, open receivable, open with null PAGO
        const QVariant pago = kind < 70   ? QVariant(QStringLiteral("S"))
                              : kind < 95 ? QVariant(QStringLiteral("N"))
                                          : null;
        const double value = 10.0 + r.below(50000) / 100.0;
        cashRows({++codigos, day, value, u(r.pick(kCashDescriptions)), QStringLiteral("+"), pago,
                  orNull(kind < 70, day)});
        ++c.cashEntries;
    }

    // Twelve instalments per contract, one month apart from the month after the
    // contract date; keys follow the contract so the result never depends on
    // the order the engine visits the rows. H is a fixed hash of the key that
    // decides paid / open / null PAGO / reversed, and which future instalments
    // still have no value.
    db.executeImmediate(
            QStringLiteral(
                    "INSERT INTO PARCELASCONTRATO (CODPARCELACONTRATO, CODCONTRATO, VENCIMENTO, VALOR, MES, PAGO) "
                    "SELECT X.COD, X.CODCONTRATO, X.VENC, "
                    "  CASE WHEN X.VENC >= DATEADD(1 MONTH TO DATE '%1') AND MOD(X.H, 2) = 0 THEN 0 "
                    "       ELSE ROUND(X.PERCENTAGEM * X.VALORBASE / 100, 2) END, "
                    "  DECODE(EXTRACT(MONTH FROM X.VENC), 1, 'Janeiro', 2, 'Fevereiro', 3, 'Março', 4, 'Abril', 5, "
                    "'Maio', "
                    "         6, 'Junho', 7, 'Julho', 8, 'Agosto', 9, 'Setembro', 10, 'Outubro', 11, 'Novembro', "
                    "'Dezembro'), "
                    "  CASE WHEN X.VENC < DATE '%1' AND MOD(X.H, 100) < 82 THEN 'S' "
                    "       WHEN MOD(X.H, 100) >= 96 THEN NULL ELSE 'N' END "
                    "FROM (SELECT (C.CODCONTRATO - 1) * 12 + K.K + 1 AS COD, C.CODCONTRATO, C.PERCENTAGEM, "
                    "C.VALORBASE, "
                    "             DATEADD(K.K + 1 MONTH TO C.DATA) AS VENC, "
                    "             MOD(((C.CODCONTRATO - 1) * 12 + K.K + 1) * 2654435761, 1000003) AS H "
                    "        FROM CONTRATOS C "
                    "        CROSS JOIN (SELECT 0 AS K FROM RDB$DATABASE UNION ALL SELECT 1 FROM RDB$DATABASE "
                    "          UNION ALL SELECT 2 FROM RDB$DATABASE UNION ALL SELECT 3 FROM RDB$DATABASE "
                    "          UNION ALL SELECT 4 FROM RDB$DATABASE UNION ALL SELECT 5 FROM RDB$DATABASE "
                    "          UNION ALL SELECT 6 FROM RDB$DATABASE UNION ALL SELECT 7 FROM RDB$DATABASE "
                    "          UNION ALL SELECT 8 FROM RDB$DATABASE UNION ALL SELECT 9 FROM RDB$DATABASE "
                    "          UNION ALL SELECT 10 FROM RDB$DATABASE UNION ALL SELECT 11 FROM RDB$DATABASE) K) X")
                    .arg(anchor.toString(Qt::ISODate)),
            tr);
    // Receipts: the paid instalments, a few days around the due date (never
    // after the anchor), plus reversed receipts of some open past instalments.
    db.executeImmediate(
            QStringLiteral(
                    "INSERT INTO RECEBIMENTOS (CODRECEBIMENTO, CODPARCELACONTRATO, DATA, VALORPAGO, DATAEXTORNO) "
                    "SELECT PC.CODPARCELACONTRATO, PC.CODPARCELACONTRATO, "
                    "  MINVALUE(DATEADD(MOD(PC.CODPARCELACONTRATO * 7, 13) - 6 DAY TO PC.VENCIMENTO), DATE '%1'), "
                    "  PC.VALOR, "
                    "  CASE WHEN PC.PAGO = 'S' THEN NULL "
                    "       ELSE MINVALUE(DATEADD(MOD(PC.CODPARCELACONTRATO * 7, 13) + 2 DAY TO PC.VENCIMENTO), DATE "
                    "'%1') END "
                    "FROM PARCELASCONTRATO PC "
                    "WHERE PC.PAGO = 'S' "
                    "   OR (PC.PAGO = 'N' AND PC.VENCIMENTO < DATE '%1' "
                    "       AND MOD(MOD(PC.CODPARCELACONTRATO * 2654435761, 1000003), 100) BETWEEN 82 AND 84)")
                    .arg(anchor.toString(Qt::ISODate)),
            tr);

    {
        sql::Query qr(db, tr);
        qr.setSql(QStringLiteral("SELECT (SELECT COUNT(*) FROM PARCELASCONTRATO) AS P, "
                                 "(SELECT COUNT(*) FROM RECEBIMENTOS) AS R, "
                                 "(SELECT COALESCE(MAX(CODPARCELACONTRATO), 0) FROM PARCELASCONTRATO) AS MP, "
                                 "(SELECT COALESCE(MAX(CODRECEBIMENTO), 0) FROM RECEBIMENTOS) AS MR "
                                 "FROM RDB$DATABASE"));
        qr.open();
        c.instalments = qr.field(0).asInteger();
        c.receipts = qr.field(1).asInteger();
        const int maxInstalment = qr.field(2).asInteger();
        const int maxReceipt = qr.field(3).asInteger();
        qr.close();
        const QList<QPair<const char *, int>> generators = {{"GEN_PESSOAS", c.clients},
                                                            {"GEN_BENEFICIARIOS", c.beneficiaries},
                                                            {"GEN_OUTROSENDERECOS", c.addresses},
                                                            {"GEN_CONTRATOS", c.contracts},
                                                            {"GEN_PARCELASCONTRATO", maxInstalment},
                                                            {"GEN_RECEBIMENTOS", maxReceipt},
                                                            {"GEN_CONVENIADOS", c.providers},
                                                            {"CODIGOS", codigos}};
        for (const auto &[name, value] : generators)
            db.executeImmediate(QStringLiteral("SET GENERATOR %1 TO %2").arg(QLatin1String(name)).arg(value), tr);
    }
    tr.commit();
    return c;
}

void addDemonstrationCollection(sql::Database &db, sql::Transaction &tr)
{
    if (!tr.inTransaction()) tr.start();
    if (countOf(db, tr, QStringLiteral("COBRANCA")) != 0) return;
    sql::Query company(db, tr);
    company.setSql(QStringLiteral("SELECT FIRST 1 E.CODEMPRESA, E.CNPJ, C.DESCRICAO FROM EMPRESA E "
                                  "LEFT JOIN CIDADES C ON C.CODCIDADE = E.CODCIDADE ORDER BY E.CODEMPRESA"));
    company.open();
    QString city = QStringLiteral("Brasilia");
    if (!company.isEmpty()) {
        const int cod = company.fieldByName(QStringLiteral("CODEMPRESA")).asInteger();
        const QString cnpj = company.fieldByName(QStringLiteral("CNPJ")).asString().trimmed();
        const QString named = collection::pixText(company.fieldByName(QStringLiteral("DESCRICAO")).asString());
        if (!named.isEmpty() && named.size() <= 15) city = named;
        company.close();
        if (!collection::isValidCnpj(cnpj)) {
            // The same first twelve digits, with the check digits they call for.
            const QString base = (collection::digitsOnly(cnpj) + QString(12, u'0')).left(12);
            for (int d = 0; d < 100; ++d) {
                const QString candidate = base + QStringLiteral("%1").arg(d, 2, 10, QChar(u'0'));
                if (!collection::isValidCnpj(candidate)) continue;
                sql::Query fix(db, tr);
                fix.setSql(QStringLiteral("UPDATE EMPRESA SET CNPJ = :CNPJ WHERE CODEMPRESA = :COD"));
                fix.paramByName(QStringLiteral("CNPJ")).setValue(candidate);
                fix.paramByName(QStringLiteral("COD")).setValue(cod);
                fix.execSql();
                break;
            }
        }
    }
    sql::Query add(db, tr);
    add.setSql(QStringLiteral(
            "INSERT INTO COBRANCA (CODCOBRANCA, ENDERECO, BAIRRO, CEP, BANCO, AGENCIA, AGENCIADV, CONTA, CONTADV, "
            "CARTEIRA, PRIMEIRONOSSONUMERO, PIXTIPO, PIXCHAVE, PIXNOME, PIXCIDADE, PIXDEMONSTRACAO, INSTRUCAO1) "
            "VALUES (1, 'Rua da Demonstração, 100', 'Centro', '70000000', :BANCO, '0001', '9', '00012345', '6', "
            "'1', 1, 'ALEATORIA', 'de5e0000-0000-4000-8000-000000000001', 'Velmora', :CIDADE, 'S', "
            "'Boleto de demonstração: não pague.')"));
    add.paramByName(QStringLiteral("BANCO")).setValue(collection::kDemonstrationLayout);
    add.paramByName(QStringLiteral("CIDADE")).setValue(city);
    add.execSql();
}

} // namespace dbadmin
