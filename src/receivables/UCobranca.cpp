/*
 * Edits the collection settings in a modal window: the bank account, the first nosso número, the
 * PIX key, slip instructions, fine, interest, grace days, discount and office holidays. The
 * constructor builds the widgets and ends by calling FormShow. FormShow reads the settings through
 * the member transaction m_tr, commits it, keeps a copy in m_loaded and fills the fields. On
 * Gravar, BtnGravarClick checks the fee fields and merges the typed values over m_loaded through
 * typed(). It then saves the settings and holidays in m_tr and commits, or rolls back and focuses
 * the field named in the refusal through widgetOf.
 */
#include "receivables/UCobranca.h"

#include "receivables/LateFeesBook.h"

#include "collection/BankLayouts.h"
#include "collection/PixCode.h"
#include "receivables/SlipBook.h"
#include "sql/Error.h"
#include "widgets/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Every widget must exist before the closing FormShow call, which writes into them. m_tr is bound
// to the same database and serves both the read in FormShow and the write in BtnGravarClick.
TFCobranca::TFCobranca(sql::Database &db, QWidget *parent)
    : BorderlessWindow(QStringLiteral("Cobrança"), parent), m_db(db), m_tr(db)
{
    setObjectName(QStringLiteral("FCobranca"));
    setModal(true);
    auto *lay = new QVBoxLayout(body());
    lay->setContentsMargins(10, 8, 10, 8);
    lay->setSpacing(6);

    // Makes a named line edit under body() with a length cap. For example, the 9 characters of
    // EdCep fit an eight-digit CEP written with its hyphen.
    auto edit = [this](const char *name, int maxLength) {
        auto *e = new QLineEdit(body());
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        return e;
    };
    LbBeneficiario = new QLabel(body());
    LbBeneficiario->setObjectName(QStringLiteral("LbBeneficiario"));
    LbBeneficiario->setWordWrap(true);
    EdEndereco = edit("EdEndereco", 60);
    EdBairro = edit("EdBairro", 30);
    EdCep = edit("EdCep", 9);
    CbBanco = new QComboBox(body());
    CbBanco->setObjectName(QStringLiteral("CbBanco"));
    // One entry per bank layout: demonstration layouts show their name alone, the others show
    // "code - name". The item data is the layout key, which FormShow looks up and typed() stores
    // back as the bank.
    for (const collection::BankLayout &l : collection::bankLayouts())
        CbBanco->addItem(l.demonstration ? l.name : QStringLiteral("%1 - %2").arg(l.code, l.name), l.key);
    EdAgencia = edit("EdAgencia", 10);
    EdAgenciaDv = edit("EdAgenciaDv", 1);
    EdConta = edit("EdConta", 15);
    EdContaDv = edit("EdContaDv", 1);
    EdCarteira = edit("EdCarteira", 5);
    EdCodBeneficiario = edit("EdCodBeneficiario", 20);
    EdPrimeiroNossoNumero = edit("EdPrimeiroNossoNumero", 17);
    CbTipoChave = new QComboBox(body());
    CbTipoChave->setObjectName(QStringLiteral("CbTipoChave"));
    // The first entry stands for no PIX key and carries a null QString as its data; typed() stores
    // that data as pixKeyType when this entry is chosen.
    CbTipoChave->addItem(QStringLiteral("(sem PIX)"), QString());
    // Each item carries its type's code, the value FormShow searches with findData and typed()
    // saves.
    for (const auto t : {collection::PixKeyType::Cpf, collection::PixKeyType::Cnpj, collection::PixKeyType::Email,
                         collection::PixKeyType::Telefone, collection::PixKeyType::Aleatoria})
        CbTipoChave->addItem(collection::pixKeyTypeName(t), collection::pixKeyTypeCode(t));
    EdChavePix = edit("EdChavePix", 77);
    EdNomePix = edit("EdNomePix", 25);
    EdCidadePix = edit("EdCidadePix", 15);
    CkPixDemonstracao = new QCheckBox(QStringLiteral("Chave de demonstração"), body());
    CkPixDemonstracao->setObjectName(QStringLiteral("CkPixDemonstracao"));
    // Three instruction edits named EdInstrucao1 to EdInstrucao3; widgetOf sends an "Instruções"
    // refusal to the first of them.
    for (int i = 0; i < 3; ++i)
        EdInstrucao[i] = edit(QStringLiteral("EdInstrucao%1").arg(i + 1).toLatin1().constData(), 80);
    EdMulta = edit("EdMulta", 6);
    EdJuros = edit("EdJuros", 6);
    EdCarencia = edit("EdCarencia", 2);
    EdDesconto = edit("EdDesconto", 6);
    MmFeriados = new QPlainTextEdit(body());
    MmFeriados->setObjectName(QStringLiteral("MmFeriados"));
    MmFeriados->setPlaceholderText(QStringLiteral("25/01/2027 Aniversário da cidade"));
    // Tab moves on to the next field instead of inserting a tab character into the holiday lines.
    MmFeriados->setTabChangesFocus(true);
    MmFeriados->setFixedHeight(70);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Beneficiário:"), LbBeneficiario);
    form->addRow(QStringLiteral("Endereço:"), EdEndereco);
    auto *addr = new QHBoxLayout;
    addr->addWidget(EdBairro, 1);
    addr->addWidget(new QLabel(QStringLiteral("CEP:"), body()));
    addr->addWidget(EdCep);
    form->addRow(QStringLiteral("Bairro:"), addr);
    form->addRow(QStringLiteral("Banco:"), CbBanco);
    auto *account = new QHBoxLayout;
    account->addWidget(EdAgencia);
    account->addWidget(new QLabel(QStringLiteral("-"), body()));
    account->addWidget(EdAgenciaDv);
    account->addSpacing(12);
    account->addWidget(new QLabel(QStringLiteral("Conta:"), body()));
    account->addWidget(EdConta);
    account->addWidget(new QLabel(QStringLiteral("-"), body()));
    account->addWidget(EdContaDv);
    // Check-digit edits take one character, so they are kept narrow beside the wider number
    // fields.
    EdAgenciaDv->setFixedWidth(28);
    EdContaDv->setFixedWidth(28);
    form->addRow(QStringLiteral("Agência:"), account);
    auto *wallet = new QHBoxLayout;
    wallet->addWidget(EdCarteira);
    wallet->addSpacing(12);
    wallet->addWidget(new QLabel(QStringLiteral("Código do beneficiário:"), body()));
    wallet->addWidget(EdCodBeneficiario);
    form->addRow(QStringLiteral("Carteira:"), wallet);
    form->addRow(QStringLiteral("Primeiro nosso número:"), EdPrimeiroNossoNumero);
    auto *pix = new QHBoxLayout;
    pix->addWidget(CbTipoChave);
    pix->addWidget(EdChavePix, 1);
    form->addRow(QStringLiteral("Chave PIX:"), pix);
    auto *pixName = new QHBoxLayout;
    pixName->addWidget(EdNomePix, 1);
    pixName->addWidget(new QLabel(QStringLiteral("Cidade (PIX):"), body()));
    pixName->addWidget(EdCidadePix);
    pixName->addWidget(CkPixDemonstracao);
    form->addRow(QStringLiteral("Nome (PIX):"), pixName);
    for (int i = 0; i < 3; ++i)
        form->addRow(i == 0 ? QStringLiteral("Instruções:") : QString(), EdInstrucao[i]);
    auto *fees = new QHBoxLayout;
    fees->addWidget(EdMulta);
    fees->addSpacing(12);
    fees->addWidget(new QLabel(QStringLiteral("Juros de mora (% ao mês):"), body()));
    fees->addWidget(EdJuros);
    fees->addStretch(1);
    form->addRow(QStringLiteral("Multa (%):"), fees);
    auto *grace = new QHBoxLayout;
    grace->addWidget(EdCarencia);
    grace->addSpacing(12);
    grace->addWidget(new QLabel(QStringLiteral("Desconto até o vencimento (%):"), body()));
    grace->addWidget(EdDesconto);
    grace->addStretch(1);
    form->addRow(QStringLiteral("Dias de carência:"), grace);
    form->addRow(QStringLiteral("Feriados do escritório:"), MmFeriados);
    lay->addLayout(form);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BtnGravar = new QPushButton(QStringLiteral("Gravar"), body());
    BtnGravar->setObjectName(QStringLiteral("BtnGravar"));
    BtnSair = new QPushButton(QStringLiteral("Sair"), body());
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    buttons->addWidget(BtnGravar);
    buttons->addWidget(BtnSair);
    lay->addLayout(buttons);
    // The bool returned by BtnGravarClick is dropped here; it only matters to code that calls the
    // method directly.
    connect(BtnGravar, &QPushButton::clicked, this, [this] { BtnGravarClick(); });
    connect(BtnSair, &QPushButton::clicked, this, &TFCobranca::BtnSairClick);
    resize(640, 640);
    // Fills the fields at once, so the window opens showing the stored values.
    FormShow();
}

// A transaction still open when the window goes away is rolled back here. Any sql::Error from the
// rollback is swallowed so the destructor never throws.
TFCobranca::~TFCobranca()
{
    if (m_tr.inTransaction()) {
        try {
            m_tr.rollback();
        } catch (const sql::Error &) {
            // Nothing was written in it; the attachment drops it.
        }
    }
}

// Reads in m_tr and commits straight away, so no transaction stays open while the user types. On a
// read error it warns and returns: the fields keep what they held and m_loaded is not replaced,
// because the assignment never runs.
void TFCobranca::FormShow()
{
    try {
        m_loaded = receivables::loadCollectionSettings(m_db, m_tr);
        m_tr.commit();
    } catch (const sql::Error &e) {
        dialogs().warning(QStringLiteral("Não foi possível ler as configurações de cobrança: %1").arg(e.message()));
        return;
    }
    const auto &s = m_loaded;
    // Name and document are only displayed. typed() copies them unchanged from m_loaded, so this
    // window never edits them.
    LbBeneficiario->setText(s.beneficiaryName.isEmpty()
                                    ? QStringLiteral("(preencha a Razão social e o CNPJ em Configurações > Empresa)")
                                    : QStringLiteral("%1 - CNPJ/CPF %2").arg(s.beneficiaryName, s.beneficiaryDocument));
    EdEndereco->setText(s.address);
    EdBairro->setText(s.district);
    EdCep->setText(s.zip);
    // findData gives -1 for a stored bank that is not in the list. qMax turns that into the first
    // entry, so the combo never shows no selection; the same applies to the PIX type below.
    CbBanco->setCurrentIndex(qMax(0, CbBanco->findData(s.bank)));
    EdAgencia->setText(s.agencia);
    EdAgenciaDv->setText(s.agenciaDigito);
    EdConta->setText(s.conta);
    EdContaDv->setText(s.contaDigito);
    EdCarteira->setText(s.carteira);
    EdCodBeneficiario->setText(s.codigoBeneficiario);
    EdPrimeiroNossoNumero->setText(QString::number(s.firstNossoNumero));
    CbTipoChave->setCurrentIndex(qMax(0, CbTipoChave->findData(s.pixKeyType)));
    EdChavePix->setText(s.pixKey);
    EdNomePix->setText(s.pixName);
    EdCidadePix->setText(s.pixCity);
    CkPixDemonstracao->setChecked(s.pixDemonstration);
    // value(i) returns an empty string past the stored instructions, so unused lines are cleared
    // rather than left with old text.
    for (int i = 0; i < 3; ++i)
        EdInstrucao[i]->setText(s.instructions.value(i));
    // Fees are kept as integer hundredths and formatted by feeText. typed() parses them back with
    // feeHundredths.
    EdMulta->setText(collection::feeText(s.fineHundredths));
    EdJuros->setText(collection::feeText(s.interestHundredths));
    EdCarencia->setText(QString::number(s.graceDays));
    EdDesconto->setText(collection::feeText(s.discountHundredths));
    QStringList holidays;
    // One line per holiday: the date as dd/MM/yyyy, a space, then the description. trimmed() drops
    // the trailing space when the description is empty. This is the text parseOfficeHolidays reads
    // back on save.
    for (const receivables::OfficeHoliday &h : receivables::officeHolidays(m_db, m_tr))
        holidays << (h.date.toString(QStringLiteral("dd/MM/yyyy")) + u' ' + h.description).trimmed();
    MmFeriados->setPlainText(holidays.join(u'\n'));
    // On a database without late-fee support, the grace, discount and holiday fields are disabled
    // and their tooltip says why. Their text is still filled from what was read.
    const bool available = receivables::lateFeesAvailable(m_db, m_tr);
    const QString older = available ? QString()
                                    : QStringLiteral("Este banco de dados ainda não guarda carência, desconto nem "
                                                     "feriados: atualize-o com o velmora-admin.");
    for (QWidget *w : std::initializer_list<QWidget *> {EdCarencia, EdDesconto, MmFeriados}) {
        w->setEnabled(available);
        w->setToolTip(older);
    }
}

// Starts from m_loaded, so fields this window does not edit, such as the beneficiary, keep their
// loaded values. Text is trimmed. Values that do not parse become numbers instead of errors: a
// non-numeric first number becomes 0, and a bad fine, interest or discount becomes -1.
collection::CollectionSettings TFCobranca::typed() const
{
    collection::CollectionSettings s = m_loaded;
    s.address = EdEndereco->text().trimmed();
    s.district = EdBairro->text().trimmed();
    s.zip = EdCep->text().trimmed();
    s.bank = CbBanco->currentData().toString();
    s.agencia = EdAgencia->text().trimmed();
    s.agenciaDigito = EdAgenciaDv->text().trimmed();
    s.conta = EdConta->text().trimmed();
    s.contaDigito = EdContaDv->text().trimmed();
    s.carteira = EdCarteira->text().trimmed();
    s.codigoBeneficiario = EdCodBeneficiario->text().trimmed();
    bool ok = false;
    const qint64 first = EdPrimeiroNossoNumero->text().trimmed().toLongLong(&ok);
    s.firstNossoNumero = ok ? first : 0;
    s.pixKeyType = CbTipoChave->currentData().toString();
    s.pixKey = EdChavePix->text().trimmed();
    s.pixName = EdNomePix->text().trimmed();
    s.pixCity = EdCidadePix->text().trimmed();
    s.pixDemonstration = CkPixDemonstracao->isChecked();
    // Empty instruction lines are dropped, so the remaining ones close up. For example, text typed
    // only in the third edit becomes the first instruction.
    s.instructions.clear();
    for (const QLineEdit *e : EdInstrucao)
        if (!e->text().trimmed().isEmpty()) s.instructions << e->text().trimmed();
    s.fineHundredths = collection::feeHundredths(EdMulta->text()).value_or(-1);
    s.interestHundredths = collection::feeHundredths(EdJuros->text()).value_or(-1);
    bool graceOk = false;
    const int grace = EdCarencia->text().trimmed().toInt(&graceOk);
    // An empty field means no grace days (0), a number is kept, and anything else becomes -1. For
    // example, "" gives 0, "3" gives 3 and "x" gives -1.
    s.graceDays = EdCarencia->text().trimmed().isEmpty() ? 0 : graceOk ? grace : -1;
    // Unlike fine and interest, the discount may be left empty and then counts as 0; unparsable
    // text gives -1.
    s.discountHundredths =
            EdDesconto->text().trimmed().isEmpty() ? 0 : collection::feeHundredths(EdDesconto->text()).value_or(-1);
    return s;
}

// Turns the field name carried by a refusal into the widget that should take the focus. Names are
// compared with the exact UTF-8 texts below, so they must match the refusal texts character for
// character. Both nosso número names lead to the same edit. An unknown name gives nullptr, and the
// caller then moves no focus.
QWidget *TFCobranca::widgetOf(const QString &field) const
{
    const struct
    {
        const char *field;
        QWidget *widget;
    } map[] = {{"Endereço", EdEndereco},
               {"Banco", CbBanco},
               {"Agência", EdAgencia},
               {"Dígito da agência", EdAgenciaDv},
               {"Conta", EdConta},
               {"Dígito da conta", EdContaDv},
               {"Carteira", EdCarteira},
               {"Código do beneficiário", EdCodBeneficiario},
               {"Primeiro nosso número", EdPrimeiroNossoNumero},
               {"Nosso número", EdPrimeiroNossoNumero},
               {"Tipo da chave PIX", CbTipoChave},
               {"Chave PIX", EdChavePix},
               {"Nome do recebedor (PIX)", EdNomePix},
               {"Cidade do recebedor (PIX)", EdCidadePix},
               {"Instruções", EdInstrucao[0]},
               {"Multa", EdMulta},
               {"Juros de mora", EdJuros},
               {"Dias de carência", EdCarencia},
               {"Desconto até o vencimento", EdDesconto},
               {"Feriados do escritório", MmFeriados}};
    for (const auto &m : map)
        if (field == QString::fromUtf8(m.field)) return m.widget;
    return nullptr;
}

bool TFCobranca::BtnGravarClick()
{
    // Fine and interest are checked before typed() runs, because typed() would quietly turn a bad
    // value into -1. Each refusal names its field and focuses it.
    if (!collection::feeHundredths(EdMulta->text())) {
        dialogs().warning(QStringLiteral("Multa: digite um percentual como 2 ou 1,5."));
        EdMulta->setFocus();
        return false;
    }
    if (!collection::feeHundredths(EdJuros->text())) {
        dialogs().warning(QStringLiteral("Juros de mora: digite um percentual ao mês como 1 ou 0,5."));
        EdJuros->setFocus();
        return false;
    }
    const collection::CollectionSettings s = typed();
    // Holidays are parsed before anything is written, so a bad line stops the save with the
    // database untouched.
    const auto holidays = receivables::parseOfficeHolidays(MmFeriados->toPlainText());
    if (!holidays) {
        dialogs().warning(QStringLiteral("Feriados do escritório: %1").arg(holidays.error));
        MmFeriados->setFocus();
        return false;
    }
    try {
        // The settings are saved first. The holidays are replaced only when the settings raised no
        // refusal and the database supports late fees. A holiday refusal is rewrapped under the
        // "Feriados do escritório" name so widgetOf can focus the holiday editor.
        auto problem = receivables::saveCollectionSettings(m_db, m_tr, s);
        if (!problem && receivables::lateFeesAvailable(m_db, m_tr))
            if (const auto refused = receivables::replaceOfficeHolidays(m_db, m_tr, holidays.holidays))
                problem = collection::Refusal {QStringLiteral("Feriados do escritório"), *refused};
        if (problem) {
            // Both writes share m_tr, so a refusal of either one rolls back the other as well.
            if (m_tr.inTransaction()) m_tr.rollback();
            dialogs().warning(QStringLiteral("%1: %2").arg(problem->field, problem->message));
            if (QWidget *w = widgetOf(problem->field)) w->setFocus();
            return false;
        }
        m_tr.commit();
    } catch (const sql::Error &e) {
        if (m_tr.inTransaction()) m_tr.rollback();
        dialogs().warning(QStringLiteral("As configurações de cobrança não foram gravadas: %1").arg(e.message()));
        return false;
    }
    // Rereading also refreshes m_loaded, so a later save starts from what was actually stored.
    FormShow(); // the key as PIX registers it
    dialogs().timedMessage(QStringLiteral("Configurações de cobrança gravadas."));
    return true;
}

void TFCobranca::BtnSairClick()
{
    // Closes without saving; anything typed since the last save is lost.
    reject();
}
