#include "clients/ClientRecord.h"
#include "widgets/EditMask.h"

#include "clients/ClientRules.h"
#include "data/UDm.h"

#include <algorithm>

namespace clients {

using sql::DatasetState;

namespace {

bool editing(const sql::Query &q)
{
    return q.state() == DatasetState::Edit || q.state() == DatasetState::Insert;
}

void openIfClosed(sql::Query &q)
{
    if (!q.isActive()) q.open();
}

void openFetched(sql::Query &q)
{
    openIfClosed(q);
    q.recordCount(); // fetch every row for the drop-down lists
}

void reopen(sql::Query &q)
{
    q.close();
    q.open();
}

} // namespace

ClientRecord::ClientRecord(TDm &dm) : m_dm(dm) { }

void ClientRecord::open()
{
    openFetched(m_dm.QUf);
    openFetched(m_dm.QCidade);
    openFetched(m_dm.QRamoAtiv);
    for (sql::Query *q :
         {&m_dm.QBeneficiarios, &m_dm.QPessoaFisico, &m_dm.QContrato, &m_dm.QParcelasContrato, &m_dm.QSpParcelas})
        openIfClosed(*q);
}

void ClientRecord::close()
{
    m_dm.QBeneficiarios.close();
    m_dm.QPessoaFisico.close();
}

void ClientRecord::storeClientEarly()
{
    sql::Query &p = m_dm.QPessoas;
    if (p.state() != DatasetState::Insert) return;
    p.post(); // applied at once; refused posts throw and keep the row in insert state
    p.edit();
}

void ClientRecord::enterContractPanel()
{
    storeClientEarly();
    sql::Query &c = m_dm.QContrato;
    openIfClosed(c);
    if (editing(c)) return;
    if (c.isEmpty()) {
        c.append(); // the data module numbers and dates the new contract
        const sql::Field &nr = c.fieldByName("NRCONTRATO");
        m_proposedNumber = nr.isNull() ? std::nullopt : std::optional<int>(nr.asInteger());
        m_reservedNumber.reset();
    } else {
        c.edit();
    }
}

bool ClientRecord::reserveContractNumber(int number)
{
    constexpr long kIscNoDup = 335544349; // duplicate in a unique index
    constexpr long kIscUniqueKey = 335544665; // unique or primary key violation
    constexpr long kIscTableUnknown = 335544580; // a database made before the table existed
    sql::Query q(m_dm.Db, m_dm.TsCadastros);
    q.setSql(QStringLiteral("INSERT INTO NRCONTRATO_RESERVA (NRCONTRATO) VALUES (:NRCONTRATO)"));
    try {
        q.paramByName(QStringLiteral("NRCONTRATO")).setValue(number);
        q.execSql();
    } catch (const sql::Error &e) {
        // Held by a contract saved or being saved at another workstation.
        if (e.isLockConflict() || e.hasCode(kIscNoDup) || e.hasCode(kIscUniqueKey)) return false;
        if (e.hasCode(kIscTableUnknown)) return true;
        throw;
    }
    return true;
}

void ClientRecord::postContract()
{
    sql::Query &c = m_dm.QContrato;
    sql::Field &nr = c.fieldByName("NRCONTRATO");
    // Only a new contract that still carries the number it was given; a
    // number the user typed is kept as typed.
    if (c.state() == DatasetState::Insert && m_proposedNumber && !nr.isNull() && nr.asInteger() == *m_proposedNumber &&
        m_reservedNumber != m_proposedNumber) {
        const int first = *m_proposedNumber;
        int number = first;
        for (int tries = 0; !reserveContractNumber(number); ++tries) {
            if (tries >= 100)
                throw sql::Error(QStringLiteral("Não foi possível reservar um número livre para o contrato. "
                                                "Nada foi perdido: grave de novo."));
            number = std::max(m_dm.NextContractNumber(), number + 1);
        }
        m_reservedNumber = number;
        if (number != first) {
            nr.setValue(number);
            m_proposedNumber = number;
            m_renumbered = Renumbering {first, number};
        }
    }
    c.post();
}

void ClientRecord::storeContractEarly()
{
    sql::Query &c = m_dm.QContrato;
    if (!c.isActive() || (!editing(c) && c.isEmpty())) enterContractPanel();
    if (c.state() == DatasetState::Insert) {
        storeClientEarly();
        postContract();
        c.edit();
    }
}

ClientRecord::Generation ClientRecord::generateInstalments(const AskBaseDate &ask)
{
    Generation g;
    storeContractEarly();
    sql::Query &c = m_dm.QContrato;
    const double value = instalmentValue(c.fieldByName("PERCENTAGEM").value(), c.fieldByName("VALORBASE").value());
    const int count = c.fieldByName("NRPACELAS").isNull() ? 0 : c.fieldByName("NRPACELAS").asInteger();

    const QDate now = today();
    std::optional<QDate> base;
    if (!m_dm.QPessoas.fieldByName("DIAVENCIMENTO").isNull()) {
        const std::optional<QString> typed = ask ? ask(proposedBaseDateText(now)) : std::nullopt;
        if (typed) {
            const MaskedDate date = ParseMaskedDate(*typed, now, YearDigits::Four);
            if (date.state != MaskedDate::State::Valid) {
                g.result = GenerateResult::InvalidDate;
                g.typedDate = *typed;
                return g;
            }
            base = date.date;
        } else {
            base = now; // cancelling the date window still generates, from today
        }
    }

    sql::Query &parcelas = m_dm.QParcelasContrato;
    openIfClosed(parcelas);
    for (const QDate &due : instalmentDueDates(count, now, base)) {
        parcelas.append();
        parcelas.fieldByName("VENCIMENTO").setValue(due);
        parcelas.fieldByName("VALOR").setValue(value);
        parcelas.post();
        ++g.count;
    }
    refreshInstalments();
    return g;
}

void ClientRecord::beginNewInstalment()
{
    storeContractEarly();
    openIfClosed(m_dm.QParcelasContrato);
    m_dm.QParcelasContrato.append();
}

std::optional<int> ClientRecord::contractCode() const
{
    sql::Query &c = m_dm.QContrato;
    if (!c.isActive() || c.isEmpty() || c.state() == sql::DatasetState::Insert) return std::nullopt;
    const sql::Field &code = c.fieldByName(QStringLiteral("CODCONTRATO"));
    if (code.isNull()) return std::nullopt;
    return code.asInteger();
}

std::optional<ClientRecord::Months> ClientRecord::openInstalmentMonths() const
{
    sql::Query &list = m_dm.QSpParcelas;
    if (!list.isActive() || list.isEmpty()) return std::nullopt;
    const int due = list.fieldByName(QStringLiteral("VENCIMENTO")).index();
    const int paid = list.fieldByName(QStringLiteral("PAGO")).index();
    std::optional<Months> m;
    const int rows = list.recordCount(); // the whole list, not only what the grid fetched
    for (int row = 0; row < rows; ++row) {
        const QDate d = list.valueAt(row, due).toDate();
        if (!d.isValid() || list.valueAt(row, paid).toString().trimmed() == QLatin1String("S")) continue;
        const QDate first(d.year(), d.month(), 1);
        if (!m) m = Months {first, first};
        m->from = std::min(m->from, first);
        m->to = std::max(m->to, first);
    }
    return m;
}

bool ClientRecord::beginChangeInstalment()
{
    sql::Query &list = m_dm.QSpParcelas;
    if (!list.isActive() || list.isEmpty()) return false;
    if (list.fieldByName("PAGO").asString().trimmed() == QLatin1String("S")) return false;
    const QVariant key = list.fieldByName("CODPARCELACONTRATO").value();
    sql::Query &parcelas = m_dm.QParcelasContrato;
    openIfClosed(parcelas);
    if (editing(parcelas)) parcelas.cancel();
    if (!parcelas.locate("CODPARCELACONTRATO", key)) return false;
    parcelas.edit();
    return true;
}

ClientRecord::DeleteAll ClientRecord::deleteAllInstalments()
{
    DeleteAll r;
    sql::Query &parcelas = m_dm.QParcelasContrato;
    openIfClosed(parcelas);
    if (editing(parcelas)) parcelas.cancel();
    // Delete the first row not yet refused until only refused rows are left.
    while (parcelas.recordCount() > r.refused) {
        parcelas.setRecNo(r.refused);
        try {
            parcelas.deleteRecord();
            ++r.deleted;
        } catch (const sql::Error &e) {
            if (r.refused == 0) r.firstRefusal = e.message();
            ++r.refused;
            if (editing(parcelas)) parcelas.cancel();
        }
    }
    refreshInstalments();
    return r;
}

void ClientRecord::beginNewAddress()
{
    storeClientEarly();
    sql::Query &e = m_dm.QEnderecos;
    openIfClosed(e);
    if (editing(e)) e.cancel();
    e.append();
}

void ClientRecord::postAddress()
{
    sql::Query &e = m_dm.QEnderecos;
    QVariantMap typed;
    if (editing(e)) {
        for (int i = 0; i < e.fieldCount(); ++i)
            if (!e.field(i).isLookup()) typed.insert(e.field(i).fieldName(), e.field(i).value());
        e.post();
    }
    if (!e.updatesPending()) return;
    try {
        e.applyUpdates();
    } catch (const sql::Error &) {
        e.cancelUpdates();
        if (!typed.isEmpty()) {
            e.append(); // a new key and the client's, the rest as typed
            for (auto it = typed.cbegin(); it != typed.cend(); ++it)
                if (it.key() != QLatin1String("CODENDERECO") && it.key() != QLatin1String("CODPESSOA"))
                    e.fieldByName(it.key()).setValue(it.value());
        }
        throw;
    }
}

void ClientRecord::cancelAddress()
{
    sql::Query &e = m_dm.QEnderecos;
    if (editing(e)) e.cancel();
}

void ClientRecord::reloadCities()
{
    reopen(m_dm.QCidade);
    m_dm.QCidade.recordCount();
}

void ClientRecord::reloadBranches()
{
    reopen(m_dm.QRamoAtiv);
    m_dm.QRamoAtiv.recordCount();
}

bool ClientRecord::clientModified() const
{
    return editing(m_dm.QPessoas) && m_dm.QPessoas.modified();
}

void ClientRecord::refreshInstalments()
{
    reopen(m_dm.QSpParcelas);
}

void ClientRecord::postOrDrop(sql::Query &q, bool keepUntouchedInsert)
{
    if (!q.isActive() || !editing(q)) return;
    if (q.modified() || (keepUntouchedInsert && q.state() == DatasetState::Insert))
        q.post();
    else
        q.cancel();
}

void ClientRecord::save()
{
    // The client row must exist before the rows that refer to it.
    storeClientEarly();
    postOrDrop(m_dm.QPessoaFisico, false);
    postOrDrop(m_dm.QBeneficiarios, false);
    // A contract started by entering its panel is kept even when nothing was typed.
    if (m_dm.QContrato.isActive() && m_dm.QContrato.state() == DatasetState::Insert)
        postContract();
    else
        postOrDrop(m_dm.QContrato, true);
    postOrDrop(m_dm.QParcelasContrato, false);
    postOrDrop(m_dm.QEnderecos, false);
    if (m_dm.QEnderecos.isActive() && m_dm.QEnderecos.updatesPending()) m_dm.QEnderecos.applyUpdates();
    if (editing(m_dm.QPessoas)) m_dm.QPessoas.post();
    if (!m_dm.TsCadastros.inTransaction()) m_dm.TsCadastros.start();
    m_dm.TsCadastros.commitRetaining();
}

void ClientRecord::dropUnposted()
{
    for (sql::Query *q : {&m_dm.QPessoaFisico, &m_dm.QBeneficiarios, &m_dm.QContrato, &m_dm.QParcelasContrato,
                          &m_dm.QEnderecos, &m_dm.QPessoas})
        if (q->isActive() && editing(*q)) q->cancel();
    if (m_dm.QEnderecos.isActive() && m_dm.QEnderecos.updatesPending()) m_dm.QEnderecos.cancelUpdates();
}

void ClientRecord::cancel()
{
    sql::Query *const dependents[] = {&m_dm.QPessoaFisico, &m_dm.QBeneficiarios, &m_dm.QContrato,
                                      &m_dm.QParcelasContrato, &m_dm.QEnderecos};
    for (sql::Query *q : dependents)
        if (q->isActive() && editing(*q)) q->cancel();
    if (m_dm.QEnderecos.isActive() && m_dm.QEnderecos.updatesPending()) m_dm.QEnderecos.cancelUpdates();
    if (editing(m_dm.QPessoas)) m_dm.QPessoas.cancel();
    if (!m_dm.TsCadastros.inTransaction()) m_dm.TsCadastros.start();
    m_dm.TsCadastros.rollbackRetaining();
    m_reservedNumber.reset(); // the rollback gave the number back
    // The rollback undid rows the datasets still hold: read them again.
    if (m_dm.QPessoas.isActive()) reopen(m_dm.QPessoas);
    for (sql::Query *q : {&m_dm.QContrato, &m_dm.QParcelasContrato, &m_dm.QSpParcelas, &m_dm.QEnderecos})
        if (q->isActive()) reopen(*q);
}

} // namespace clients
