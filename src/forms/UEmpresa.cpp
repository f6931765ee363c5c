/*
 * Builds the company dialog over Dm->QEmpresa, with four data-bound fields and a city combo that
 * looks up DsCidade, and puts the company row into edit as soon as it is constructed. The flags
 * from companyProtocol go to the base form, which decides from them how posting, closing and
 * cancelling behave. The setup work runs inside guarded, so a database failure is shown and the
 * dialog still gets built.
 */
#include "forms/UEmpresa.h"

#include "forms/FormsContext.h"

#include "widgets/DbEditors.h"
#include "widgets/DbLookupCombo.h"
#include "widgets/TitleStrip.h"
#include "data/UDm.h"

namespace {
// Flags read by TFCaDPadrao: posting before start is on, and the close query, cancelling the
// transaction and focusing the first field on show are all off.
RecordProtocol companyProtocol()
{
    RecordProtocol p;
    p.postBeforeStart = true;
    p.closeQuery = false;
    p.cancelTransaction = false;
    p.focusFirstOnShow = false;
    return p;
}
} // namespace

TFEmpresa::TFEmpresa(QWidget *parent)
    : TFCaDPadrao(QStringLiteral("Empresa"), Dm->QEmpresa, Dm->Ts, companyProtocol(), parent)
{
    setWindowFlags(Qt::Dialog);
    setWindowTitle(QStringLiteral("Empresa"));
    // The dialog keeps the ordinary window border set above, so the base form's own title strip
    // would only repeat the title.
    titleStrip()->hide();

    sql::DataSource *ds = &Dm->DsEmpresa;
    EdRazaoSocial = new DbEdit(ds, QStringLiteral("RAZASOCIAL"));
    EdRazaoSocial->setObjectName(QStringLiteral("EdRazaoSocial"));
    addField(QStringLiteral("Razão Social"), EdRazaoSocial, 0, 0, 2, EnterRule::None);
    EdNomeFantazia = new DbEdit(ds, QStringLiteral("NOMEFANTAZIA"));
    EdNomeFantazia->setObjectName(QStringLiteral("EdNomeFantazia"));
    addField(QStringLiteral("Nome Fantazia"), EdNomeFantazia, 1, 0, 2, EnterRule::None);
    EdCnpj = new DbEdit(ds, QStringLiteral("CNPJ"));
    EdCnpj->setObjectName(QStringLiteral("EdCnpj"));
    addField(QStringLiteral("CNPJ"), EdCnpj, 2, 0, 1, EnterRule::None);
    EdCidade = LookupCombo(ds, QStringLiteral("CODCIDADE"), &Dm->DsCidade, QStringLiteral("CODCIDADE"),
                           QStringLiteral("DESCRICAO"));
    EdCidade->setObjectName(QStringLiteral("EdCidade"));
    addField(QStringLiteral("Cidade"), EdCidade, 3, 0, 2, EnterRule::None);

    // FormCreate: edit the single company row (an empty table gives a new
    // one), then the cities for the list.
    guarded(this, [] {
        sql::Query &q = Dm->QEmpresa;
        if (!q.isActive()) q.open();
        // Only a browsing dataset is moved into insert or edit. A dataset already in insert or
        // edit keeps its pending changes untouched.
        if (q.state() == sql::DatasetState::Browse) {
            if (q.isEmpty())
                q.append();
            else
                q.edit();
        }
        // The city combo needs QCidade active to show descriptions for CODCIDADE, so it is opened
        // here if no other form has done so.
        if (!Dm->QCidade.isActive()) Dm->QCidade.open();
        Dm->QCidade.recordCount();
    });
    resize(480, 300);
}
