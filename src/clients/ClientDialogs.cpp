#include "clients/ClientDialogs.h"

#include "clients/UData.h"
#include "clients/UEndCli.h"
#include "clients/UGeraParcela.h"

#include "data/UDm.h"

QPointer<TFData> FData;
QPointer<TFGeraParcela> FGeraParcela;
QPointer<TFEndCli> FEndCli;

namespace clients {

ClientDialogs::ClientDialogs() = default;

ClientDialogs::~ClientDialogs()
{
    drop();
}

void ClientDialogs::create()
{
    if (m_data) return;
    m_data = std::make_unique<TFData>();
    m_geraParcela = std::make_unique<TFGeraParcela>();
    m_endCli = std::make_unique<TFEndCli>();
    FData = m_data.get();
    FGeraParcela = m_geraParcela.get();
    FEndCli = m_endCli.get();
    if (Dm) m_dataModuleGone = QObject::connect(Dm, &TDm::destroying, [this] { drop(); });
}

void ClientDialogs::drop()
{
    QObject::disconnect(m_dataModuleGone);
    m_endCli.reset();
    m_geraParcela.reset();
    m_data.reset();
}

} // namespace clients
