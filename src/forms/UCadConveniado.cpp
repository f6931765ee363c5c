/*
 * Provider record form on QConveniados, with its editors bound to DsConveniados. Its protocol
 * differs from the default only in moving the focus to the first field before saving. The
 * constructor opens QCidade for the city lookup and refills the speciality combo from the query it
 * is given, so that query must be usable when the form is built.
 */
#include "forms/UCadConveniado.h"

#include "forms/FormsContext.h"

#include "widgets/DbEditors.h"
#include "widgets/DbLookupCombo.h"
#include "data/UDm.h"

#include <QGridLayout>

namespace {
RecordProtocol providerProtocol()
{
    RecordProtocol p;
    p.focusFirstBeforeSave = true;
    return p;
}
} // namespace

TFCadConveniado::TFCadConveniado(sql::Query &specialityList, QWidget *parent)
    : TFCaDPadrao(QStringLiteral("Conveniados"), Dm->QConveniados, Dm->TsCadastros, providerProtocol(), parent)
{
    sql::DataSource *ds = &Dm->DsConveniados;
    EdDescricao = new DbEdit(ds, QStringLiteral("NOME"));
    EdDescricao->setObjectName(QStringLiteral("EdDescricao"));
    addField(QStringLiteral("Descrição"), EdDescricao, 0, 0, 2);

    EdEspecialidade = new DbComboBox(ds, QStringLiteral("ESPECIALIDADE"));
    EdEspecialidade->setObjectName(QStringLiteral("EdEspecialidade"));
    addField(QStringLiteral("Especialidade\\Ramo de Atividade"), EdEspecialidade, 1, 0, 2);

    EdValorConsulta = new DbMoneyEdit(ds, QStringLiteral("VALORCONSULTA"));
    EdValorConsulta->setObjectName(QStringLiteral("EdValorConsulta"));
    addField(QStringLiteral("Valor Consulta"), EdValorConsulta, 2, 0);
    EdValorPlano = new DbMoneyEdit(ds, QStringLiteral("VALORPLANO"));
    EdValorPlano->setObjectName(QStringLiteral("EdValorPlano"));
    addField(QStringLiteral("Valor p\\ Plano"), EdValorPlano, 2, 1);

    EdFone = new DbEdit(ds, QStringLiteral("FONE"));
    EdFone->setObjectName(QStringLiteral("EdFone"));
    addField(QStringLiteral("Fone"), EdFone, 3, 0);

    EdEndereco = new DbEdit(ds, QStringLiteral("ENDERECO"));
    EdEndereco->setObjectName(QStringLiteral("EdEndereco"));
    addField(QStringLiteral("Endereço"), EdEndereco, 4, 0, 2);

    EdCidade = LookupCombo(ds, QStringLiteral("CODCIDADE"), &Dm->DsCidade, QStringLiteral("CODCIDADE"),
                           QStringLiteral("DESCRICAO"));
    EdCidade->setObjectName(QStringLiteral("EdCidade"));
    addField(QStringLiteral("Cidade"), EdCidade, 5, 0, 2);

    EdObs = new DbMemo(ds, QStringLiteral("OBS"));
    EdObs->setObjectName(QStringLiteral("EdObs"));
    EdObs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    EdObs->setFixedHeight(80);
    // The form does not act on Enter in the notes, since their rule is None.
    addField(QStringLiteral("Observações"), EdObs, 6, 0, 2, EnterRule::None);

    // FormCreate: the cities for the list, then the specialities of the search.
    guarded(this, [&] {
        if (!Dm->QCidade.isActive()) Dm->QCidade.open();
        Dm->QCidade.recordCount();
        // Closing and reopening re-runs the list query before the combo is refilled.
        specialityList.close();
        specialityList.open();
        // The current edit text is kept across clear() and put back. Signals are blocked so that
        // clearing and refilling emit no change signals.
        const QString current = EdEspecialidade->currentText();
        EdEspecialidade->blockSignals(true);
        EdEspecialidade->clear();
        // One item is added per row, in the order the query returns them; duplicates are added as
        // they come.
        for (specialityList.first(); !specialityList.eof(); specialityList.next())
            EdEspecialidade->addItem(specialityList.fieldByName(QStringLiteral("ESPECIALIDADE")).asString());
        EdEspecialidade->setEditText(current);
        EdEspecialidade->blockSignals(false);
    });
    resize(520, 470);
}
