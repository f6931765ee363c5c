#include "collection/Cnab240.h"

#include "collection/BankLayouts.h"
#include "collection/BankSlip.h"
#include "collection/CheckDigits.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <limits>

namespace collection {

namespace {

QString lineFault(int line, const FieldSpec &spec, const QString &what)
{
    if (spec.start <= 0) return QStringLiteral("Linha %1: %2").arg(line).arg(what);
    return QStringLiteral("Linha %1, campo \"%2\" (posições %3 a %4): %5")
            .arg(line)
            .arg(spec.name)
            .arg(spec.start)
            .arg(spec.start + spec.length - 1)
            .arg(what);
}

// One line being written: every fixed content and every numeric field's
// zeros first, then the values.
class LineWriter
{
public:
    LineWriter(const Cnab240Bank &bank, Record record, int lineNumber, QStringList &notes)
        : m_bank(bank), m_record(record), m_lineNumber(lineNumber), m_notes(notes), m_line(kCnab240LineLength, u' ')
    {
        for (const auto &[s, len] : cnab240ZeroRanges(record))
            m_line.replace(s - 1, len, QString(len, u'0'));
        for (const auto &[field, spec] : cnab240Fields(bank, record)) {
            if (!spec.fixed.isEmpty())
                put(spec, spec.fixed);
            else if (spec.numeric)
                put(spec, QString(spec.length, u'0'));
        }
        set(Field::Bank, bank.code);
    }

    void set(Field field, const QString &value)
    {
        const FieldSpec spec = cnab240Field(m_bank, m_record, field);
        if (spec.start <= 0 || !spec.fixed.isEmpty() || m_refusal) return;
        if (spec.numeric) {
            if (value.isEmpty()) return; // left at zeros
            if (!allDigits(value)) {
                fail(spec, QStringLiteral("\"%1\" não é um número.").arg(value));
                return;
            }
            QString digits = value;
            while (digits.size() > spec.length && digits.startsWith(u'0'))
                digits.remove(0, 1);
            if (digits.size() > spec.length) {
                fail(spec, QStringLiteral("%1 não cabe em %2 posições.").arg(value).arg(spec.length));
                return;
            }
            put(spec, digits.rightJustified(spec.length, u'0'));
        } else {
            const std::optional<QString> text = cnabText(value.simplified());
            if (!text) {
                fail(spec, QStringLiteral("\"%1\" tem um caractere que o arquivo do banco não aceita.").arg(value));
                return;
            }
            QString t = *text;
            if (t.size() > spec.length) {
                m_notes << QStringLiteral("Linha %1: \"%2\" cortado em %3 posições (\"%4\").")
                                   .arg(m_lineNumber)
                                   .arg(spec.name)
                                   .arg(spec.length)
                                   .arg(t.left(spec.length));
                t.truncate(spec.length);
            }
            put(spec, t.leftJustified(spec.length, u' '));
        }
    }

    void set(Field field, qint64 number) { set(field, QString::number(number)); }

    const std::optional<Refusal> &refusal() const { return m_refusal; }
    QByteArray bytes() const { return m_line.toLatin1() + "\r\n"; }

private:
    void put(const FieldSpec &spec, const QString &text) { m_line.replace(spec.start - 1, spec.length, text); }
    void fail(const FieldSpec &spec, const QString &what)
    {
        m_refusal = Refusal {spec.name, lineFault(m_lineNumber, spec, what)};
    }

    const Cnab240Bank &m_bank;
    Record m_record;
    int m_lineNumber;
    QStringList &m_notes;
    QString m_line;
    std::optional<Refusal> m_refusal;
};

QString documentType(const QString &digits)
{
    return digits.size() == 11 ? QStringLiteral("1") : QStringLiteral("2");
}

void setAccount(LineWriter &w, const CollectionSettings &s)
{
    w.set(Field::Agencia, digitsOnly(s.agencia));
    w.set(Field::AgenciaDv, s.agenciaDigito.trimmed());
    w.set(Field::Conta, digitsOnly(s.conta));
    w.set(Field::ContaDv, s.contaDigito.trimmed());
    w.set(Field::Convenio, s.codigoBeneficiario.trimmed());
    w.set(Field::ConvenioCarteira, digitsOnly(s.carteira));
}

std::optional<Refusal> titleProblem(const BankLayout &layout, const RemittanceTitle &t, int index)
{
    const QString who = QStringLiteral("Título %1 (nosso número %2): ").arg(index).arg(t.nossoNumero);
    auto no = [&who](const QString &field, const QString &what) { return Refusal {field, who + what}; };
    if (t.nossoNumero < 1 || t.nossoNumero > largestNossoNumero(layout))
        return no(QStringLiteral("Nosso número"),
                  QStringLiteral("o nosso número deve ir de 1 a %1.").arg(largestNossoNumero(layout)));
    if (!t.due.isValid()) return no(QStringLiteral("Vencimento"), QStringLiteral("sem data de vencimento."));
    if (!t.issued.isValid()) return no(QStringLiteral("Data de emissão"), QStringLiteral("sem data de emissão."));
    if (t.amountCents <= 0 || t.amountCents > kLargestAmountCents)
        return no(QStringLiteral("Valor do título"), QStringLiteral("o valor deve ir de 0,01 a 99.999.999,99."));
    if (t.writeOff) return std::nullopt;
    if (t.payerName.trimmed().isEmpty())
        return no(QStringLiteral("Nome do pagador"), QStringLiteral("o pagador não tem nome."));
    const QString doc = digitsOnly(t.payerDocument);
    if (!isValidCpf(doc) && !isValidCnpj(doc))
        return no(QStringLiteral("CPF/CNPJ do pagador"), QStringLiteral("o CPF/CNPJ do pagador não é válido."));
    if (t.payerAddress.trimmed().isEmpty())
        return no(QStringLiteral("Endereço do pagador"), QStringLiteral("o pagador não tem endereço."));
    if (t.payerCity.trimmed().isEmpty())
        return no(QStringLiteral("Cidade do pagador"), QStringLiteral("o pagador não tem cidade."));
    static const QRegularExpression uf(QStringLiteral("^[A-Za-z]{2}$"));
    if (!uf.match(t.payerUf.trimmed()).hasMatch())
        return no(QStringLiteral("UF do pagador"), QStringLiteral("a UF do pagador deve ter duas letras."));
    if (digitsOnly(t.payerZip).size() != 8)
        return no(QStringLiteral("CEP do pagador"), QStringLiteral("o CEP do pagador deve ter 8 algarismos."));
    if (t.fineHundredths < 0 || t.fineHundredths > kLargestFineHundredths)
        return no(QStringLiteral("Multa"), QStringLiteral("a multa passa de 2%."));
    if (t.interestHundredths < 0 || t.interestHundredths > 10000)
        return no(QStringLiteral("Juros"), QStringLiteral("os juros devem ir de 0 a 100% ao mês."));
    if (t.discounts.size() > 3)
        return no(QStringLiteral("Desconto"), QStringLiteral("o arquivo leva até três descontos."));
    for (const RemittanceDiscount &d : t.discounts) {
        if (d.cents <= 0 || d.cents >= t.amountCents)
            return no(QStringLiteral("Desconto"), QStringLiteral("um desconto deve ser maior que zero e menor que "
                                                                 "o valor do título."));
        if (!d.until.isValid() || d.until > t.due)
            return no(QStringLiteral("Data do desconto"),
                      QStringLiteral("um desconto precisa de uma data até o vencimento."));
    }
    return std::nullopt;
}

} // namespace

QString cnabDate(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("ddMMyyyy")) : QStringLiteral("00000000");
}

Checked<Remittance> writeRemittance(const CollectionSettings &settings, const QList<RemittanceTitle> &titles,
                                    int fileSequence, const QDateTime &generatedAt)
{
    const BankLayout *layout = bankLayout(settings.bank);
    const Cnab240Bank *bank = cnab240Bank(settings.bank);
    if (!layout || !bank)
        return refuse(QStringLiteral("Banco"),
                      QStringLiteral("O banco \"%1\" não tem leiaute CNAB 240 neste programa.").arg(settings.bank));
    if (const auto p = settingsProblem(settings)) return *p;
    if (titles.isEmpty())
        return refuse(QStringLiteral("Títulos"), QStringLiteral("Nenhum boleto foi escolhido para a remessa."));
    if (fileSequence < 1 || fileSequence > 999999)
        return refuse(QStringLiteral("Número sequencial do arquivo"),
                      QStringLiteral("O número da remessa deve ir de 1 a 999999."));
    if (!generatedAt.isValid())
        return refuse(QStringLiteral("Data de geração do arquivo"), QStringLiteral("A data de geração não é válida."));

    const BankAccount account {settings.agencia, settings.conta, settings.carteira, settings.codigoBeneficiario};
    const QString company = digitsOnly(settings.beneficiaryDocument);
    Remittance out;
    int line = 0;
    auto add = [&out](const LineWriter &w) -> std::optional<Refusal> {
        if (w.refusal()) return w.refusal();
        out.bytes += w.bytes();
        ++out.lines;
        return std::nullopt;
    };

    {
        LineWriter w(*bank, Record::FileHeader, ++line, out.notes);
        setAccount(w, settings);
        w.set(Field::CompanyDocumentType, documentType(company));
        w.set(Field::CompanyDocument, company);
        w.set(Field::CompanyName, settings.beneficiaryName);
        w.set(Field::BankName, bank->name);
        w.set(Field::FileKind, QStringLiteral("1"));
        w.set(Field::GeneratedDate, cnabDate(generatedAt.date()));
        w.set(Field::GeneratedTime, generatedAt.time().toString(QStringLiteral("HHmmss")));
        w.set(Field::FileSequence, fileSequence);
        if (const auto r = add(w)) return *r;
    }
    {
        LineWriter w(*bank, Record::BatchHeader, ++line, out.notes);
        w.set(Field::Batch, 1);
        w.set(Field::Operation, QStringLiteral("R"));
        setAccount(w, settings);
        w.set(Field::CompanyDocumentType, documentType(company));
        w.set(Field::CompanyDocument, company);
        w.set(Field::CompanyName, settings.beneficiaryName);
        w.set(Field::BatchSequence, fileSequence);
        w.set(Field::BatchDate, cnabDate(generatedAt.date()));
        if (const auto r = add(w)) return *r;
    }

    int sequence = 0;
    for (int i = 0; i < titles.size(); ++i) {
        const RemittanceTitle &t = titles.at(i);
        if (const auto p = titleProblem(*layout, t, i + 1)) return *p;
        const Checked<QString> printed = nossoNumeroText(*layout, account, t.nossoNumero);
        if (!printed) return printed.refusal();
        const QString nn = QString::number(t.nossoNumero).rightJustified(layout->nossoNumeroWidth, u'0');
        const QString nnDv = printed->section(u'-', -1);
        const QDate dayAfter = t.due.addDays(1);

        LineWriter p(*bank, Record::P, ++line, out.notes);
        p.set(Field::Batch, 1);
        p.set(Field::RecordSequence, ++sequence);
        p.set(Field::Movement, t.writeOff ? QStringLiteral("02") : QStringLiteral("01"));
        setAccount(p, settings);
        p.set(Field::CarteiraBlock, digitsOnly(settings.carteira));
        p.set(Field::ConvenioPrefix, digitsOnly(settings.codigoBeneficiario));
        p.set(Field::NossoNumero, nn);
        p.set(Field::NossoNumeroDv, nnDv);
        p.set(Field::DocumentNumber, t.documentNumber.isEmpty() ? nn : t.documentNumber);
        p.set(Field::DueDate, cnabDate(t.due));
        p.set(Field::NominalAmount, t.amountCents);
        p.set(Field::IssueDate, cnabDate(t.issued));
        if (t.interestHundredths > 0) {
            p.set(Field::InterestCode, QStringLiteral("2"));
            p.set(Field::InterestDate, cnabDate(dayAfter));
            p.set(Field::InterestValue, t.interestHundredths);
        } else {
            p.set(Field::InterestCode, QStringLiteral("3"));
        }
        if (!t.discounts.isEmpty()) {
            p.set(Field::Discount1Code, QStringLiteral("1"));
            p.set(Field::Discount1Date, cnabDate(t.discounts.at(0).until));
            p.set(Field::Discount1Value, t.discounts.at(0).cents);
        }
        p.set(Field::CompanyTitleId, t.documentNumber.isEmpty() ? nn : t.documentNumber);
        if (const auto r = add(p)) return *r;
        if (t.writeOff) {
            ++out.writeOffs;
            continue;
        }

        const QString doc = digitsOnly(t.payerDocument);
        LineWriter q(*bank, Record::Q, ++line, out.notes);
        q.set(Field::Batch, 1);
        q.set(Field::RecordSequence, ++sequence);
        q.set(Field::Movement, QStringLiteral("01"));
        q.set(Field::PayerDocumentType, documentType(doc));
        q.set(Field::PayerDocument, doc);
        q.set(Field::PayerName, t.payerName);
        q.set(Field::PayerAddress, t.payerAddress);
        q.set(Field::PayerDistrict, t.payerDistrict);
        q.set(Field::PayerZip, digitsOnly(t.payerZip));
        q.set(Field::PayerCity, t.payerCity);
        q.set(Field::PayerUf, t.payerUf.trimmed().toUpper());
        if (const auto r = add(q)) return *r;

        if (t.fineHundredths > 0 || t.discounts.size() > 1) {
            LineWriter r(*bank, Record::R, ++line, out.notes);
            r.set(Field::Batch, 1);
            r.set(Field::RecordSequence, ++sequence);
            r.set(Field::Movement, QStringLiteral("01"));
            if (t.discounts.size() > 1) {
                r.set(Field::Discount2Code, QStringLiteral("1"));
                r.set(Field::Discount2Date, cnabDate(t.discounts.at(1).until));
                r.set(Field::Discount2Value, t.discounts.at(1).cents);
            }
            if (t.discounts.size() > 2) {
                r.set(Field::Discount3Code, QStringLiteral("1"));
                r.set(Field::Discount3Date, cnabDate(t.discounts.at(2).until));
                r.set(Field::Discount3Value, t.discounts.at(2).cents);
            }
            if (t.fineHundredths > 0) {
                r.set(Field::FineCode, QStringLiteral("2"));
                r.set(Field::FineDate, cnabDate(dayAfter));
                r.set(Field::FineValue, t.fineHundredths);
            }
            if (const auto f = add(r)) return *f;
        }
        ++out.titles;
        out.totalCents += t.amountCents;
    }

    {
        LineWriter w(*bank, Record::BatchTrailer, ++line, out.notes);
        w.set(Field::Batch, 1);
        w.set(Field::BatchRecordCount, sequence + 2);
        w.set(Field::SimpleTitleCount, out.titles);
        w.set(Field::SimpleTitleTotal, out.totalCents);
        if (const auto r = add(w)) return *r;
    }
    {
        LineWriter w(*bank, Record::FileTrailer, ++line, out.notes);
        w.set(Field::FileBatchCount, 1);
        w.set(Field::FileRecordCount, line);
        if (const auto r = add(w)) return *r;
    }
    return out;
}

std::optional<Refusal> saveRemittance(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes a passing file beside path and renames it on commit.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return Refusal {QStringLiteral("Arquivo"),
                        QStringLiteral("Não foi possível criar o arquivo \"%1\": %2").arg(path, f.errorString())};
    if (f.write(bytes) != bytes.size() || !f.commit())
        return Refusal {QStringLiteral("Arquivo"),
                        QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(path, f.errorString())};
    return std::nullopt;
}

// ---- the return ----------------------------------------------------------

namespace {

constexpr qint64 kSaturated = std::numeric_limits<qint64>::max();

class ReturnReader
{
public:
    ReturnReader(const Cnab240Bank &bank) : m_bank(bank) { }

    std::optional<Refusal> fault;

    // The value of a numeric field: digits, spaces on the left allowed (some
    // banks pad that way), all spaces read as zero.
    std::optional<qint64> number(const QByteArray &line, int lineNo, Record record, Field field)
    {
        const FieldSpec spec = cnab240Field(m_bank, record, field);
        if (spec.start <= 0) return 0;
        return numberAt(line, lineNo, spec);
    }

    std::optional<qint64> numberAt(const QByteArray &line, int lineNo, const FieldSpec &spec)
    {
        const QByteArrayView raw = QByteArrayView(line).sliced(spec.start - 1, spec.length);
        qint64 value = 0;
        bool digits = false;
        for (char c : raw) {
            if (c == ' ' && !digits) continue;
            if (c < '0' || c > '9') {
                fail(lineNo, spec, QStringLiteral("\"%1\" não é um número.").arg(QString::fromLatin1(raw)));
                return std::nullopt;
            }
            digits = true;
            // Fields of 19 and 20 digits (agreement codes) are only checked,
            // never used as numbers: they saturate.
            value = value > (kSaturated - 9) / 10 ? kSaturated : value * 10 + (c - '0');
        }
        return value;
    }

    QString text(const QByteArray &line, Record record, Field field)
    {
        const FieldSpec spec = cnab240Field(m_bank, record, field);
        if (spec.start <= 0) return QString();
        return QString::fromLatin1(line.mid(spec.start - 1, spec.length)).trimmed();
    }

    // A date DDMMAAAA; zeros or spaces are "not informed" where optional.
    std::optional<QDate> date(const QByteArray &line, int lineNo, Record record, Field field, bool optional)
    {
        const FieldSpec spec = cnab240Field(m_bank, record, field);
        if (spec.start <= 0) return QDate();
        const QByteArray raw = line.mid(spec.start - 1, spec.length);
        if (optional && (raw == QByteArray(spec.length, '0') || raw == QByteArray(spec.length, ' '))) return QDate();
        const QDate d = QDate::fromString(QString::fromLatin1(raw), QStringLiteral("ddMMyyyy"));
        if (!d.isValid() || !allDigits(QString::fromLatin1(raw))) {
            fail(lineNo, spec, QStringLiteral("\"%1\" não é uma data (DDMMAAAA).").arg(QString::fromLatin1(raw)));
            return std::nullopt;
        }
        return d;
    }

    // Every numeric field of the record numeric, every fixed content in place.
    bool checkRecord(const QByteArray &line, int lineNo, Record record)
    {
        for (const auto &[field, spec] : cnab240Fields(m_bank, record)) {
            if (spec.numeric && !numberAt(line, lineNo, spec)) return false;
            if (!spec.fixed.isEmpty() && (field == Field::RecordType || field == Field::Segment ||
                                          field == Field::Batch || field == Field::Service)) {
                const QByteArrayView raw = QByteArrayView(line).sliced(spec.start - 1, spec.length);
                if (QLatin1String(raw.data(), raw.size()) != spec.fixed) {
                    fail(lineNo, spec,
                         QStringLiteral("\"%1\" onde o leiaute pede \"%2\".")
                                 .arg(QString::fromLatin1(raw), spec.fixed));
                    return false;
                }
            }
        }
        const QByteArray code = line.left(3);
        if (code != m_bank.code.toLatin1()) {
            fail(lineNo, cnab240Field(m_bank, record, Field::Bank),
                 QStringLiteral("o arquivo é do banco %1, não do %2 das configurações de cobrança.")
                         .arg(QString::fromLatin1(code), m_bank.code));
            return false;
        }
        return true;
    }

    void fail(int lineNo, const FieldSpec &spec, const QString &what)
    {
        if (!fault)
            fault = Refusal {spec.name.isEmpty() ? QStringLiteral("Arquivo") : spec.name,
                             lineFault(lineNo, spec, what)};
    }
    void failLine(int lineNo, const QString &field, const QString &what)
    {
        if (!fault) fault = Refusal {field, QStringLiteral("Linha %1: %2").arg(lineNo).arg(what)};
    }

private:
    const Cnab240Bank &m_bank;
};

} // namespace

Checked<ReturnFile> readReturn(const QByteArray &bytes, const QString &bankKey)
{
    const Cnab240Bank *bank = cnab240Bank(bankKey);
    if (!bank)
        return refuse(QStringLiteral("Banco"),
                      QStringLiteral("O banco \"%1\" não tem leiaute CNAB 240 neste programa.").arg(bankKey));
    if (bytes.size() > kLargestReturnBytes)
        return refuse(QStringLiteral("Arquivo"),
                      QStringLiteral("O arquivo tem %1 MB; um retorno do banco não passa de %2 MB.")
                              .arg(bytes.size() / (1024 * 1024))
                              .arg(kLargestReturnBytes / (1024 * 1024)));
    if (bytes.isEmpty()) return refuse(QStringLiteral("Arquivo"), QStringLiteral("O arquivo está vazio."));

    // The lines, each without its CR LF (or LF); a last line may lack it.
    QList<QByteArray> lines;
    {
        qsizetype from = 0;
        while (from < bytes.size()) {
            qsizetype end = bytes.indexOf('\n', from);
            if (end < 0) end = bytes.size();
            QByteArray l = bytes.mid(from, end - from);
            if (l.endsWith('\r')) l.chop(1);
            lines << l;
            from = end + 1;
        }
        // Blank lines after the last record (a line break too many) are no records.
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }

    ReturnReader rd(*bank);
    ReturnFile out;
    out.bank = bank->key;
    out.bankCode = bank->code;
    out.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    out.lines = int(lines.size());

    // Shape first: every line 240 characters of text, a known record type.
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray &l = lines.at(i);
        if (l.size() != kCnab240LineLength)
            return refuse(QStringLiteral("Tamanho da linha"),
                          QStringLiteral("Linha %1: tem %2 caracteres; cada linha do CNAB 240 tem 240.")
                                  .arg(i + 1)
                                  .arg(l.size()));
        for (int c = 0; c < l.size(); ++c) {
            const uchar ch = uchar(l.at(c));
            if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0))
                return refuse(QStringLiteral("Conteúdo"),
                              QStringLiteral("Linha %1, posição %2: caractere de controle (código %3); o arquivo não "
                                             "é um retorno de texto do banco.")
                                      .arg(i + 1)
                                      .arg(c + 1)
                                      .arg(int(ch)));
        }
    }

    auto at = [&lines](int i) -> const QByteArray & { return lines.at(i); };
    auto type = [&at](int i) { return at(i).at(7); };
    const int count = int(lines.size());
    if (count < 4)
        return refuse(QStringLiteral("Arquivo"),
                      QStringLiteral("O arquivo tem %1 linha(s); um retorno tem ao menos o cabeçalho e o trailer do "
                                     "arquivo e do lote.")
                              .arg(count));

    // File header
    if (type(0) != '0')
        return refuse(QStringLiteral("Tipo de registro"),
                      QStringLiteral("Linha 1: o arquivo não começa pelo cabeçalho de arquivo (tipo 0)."));
    if (!rd.checkRecord(at(0), 1, Record::FileHeader)) return *rd.fault;
    if (rd.text(at(0), Record::FileHeader, Field::FileKind) != QLatin1String("2"))
        return refuse(QStringLiteral("Código remessa/retorno"),
                      QStringLiteral("Linha 1: o arquivo é uma remessa, não um retorno do banco."));
    const auto generated = rd.date(at(0), 1, Record::FileHeader, Field::GeneratedDate, false);
    if (!generated) return *rd.fault;
    out.generated = *generated;
    out.fileSequence = int(*rd.number(at(0), 1, Record::FileHeader, Field::FileSequence));

    int i = 1;
    int batches = 0;
    QList<ReturnItem> items;
    while (i < count && type(i) == '1') {
        const int headerLine = i + 1;
        if (!rd.checkRecord(at(i), headerLine, Record::BatchHeader)) return *rd.fault;
        ++batches;
        const qint64 batchNo = *rd.number(at(i), headerLine, Record::BatchHeader, Field::Batch);
        if (batchNo != batches)
            return refuse(QStringLiteral("Lote"), QStringLiteral("Linha %1: lote %2 onde se esperava o lote %3.")
                                                          .arg(headerLine)
                                                          .arg(batchNo)
                                                          .arg(batches));
        if (rd.text(at(i), Record::BatchHeader, Field::Operation) != QLatin1String("T"))
            return refuse(QStringLiteral("Tipo de operação"),
                          QStringLiteral("Linha %1: o lote não é de retorno (operação \"T\").").arg(headerLine));
        if (!rd.date(at(i), headerLine, Record::BatchHeader, Field::BatchDate, true) ||
            !rd.date(at(i), headerLine, Record::BatchHeader, Field::CreditDate, true))
            return *rd.fault;
        ++i;
        int sequence = 0;
        int titles = 0;
        while (i < count && type(i) == '3') {
            const int lineNo = i + 1;
            const char segment = at(i).at(13);
            const auto lineBatch = rd.number(at(i), lineNo, Record::T, Field::Batch);
            if (!lineBatch) return *rd.fault;
            if (*lineBatch != batchNo)
                return refuse(QStringLiteral("Lote"),
                              QStringLiteral("Linha %1: o registro diz lote %2 dentro do lote %3.")
                                      .arg(lineNo)
                                      .arg(QString::fromLatin1(at(i).mid(3, 4)))
                                      .arg(batchNo));
            if (segment != 'T' && segment != 'U' && segment != 'Y')
                return refuse(QStringLiteral("Segmento"),
                              QStringLiteral("Linha %1, campo \"Segmento\" (posição 14): \"%2\" não é um segmento "
                                             "de retorno (T, U ou Y).")
                                      .arg(lineNo)
                                      .arg(QLatin1Char(segment)));
            const FieldSpec seqSpec = cnab240Field(*bank, Record::T, Field::RecordSequence);
            const auto seq = rd.numberAt(at(i), lineNo, seqSpec);
            if (!seq) return *rd.fault;
            if (*seq != ++sequence)
                return refuse(QStringLiteral("Número do registro no lote"),
                              QStringLiteral("Linha %1: registro %2 do lote onde se esperava o %3.")
                                      .arg(lineNo)
                                      .arg(*seq)
                                      .arg(sequence));
            if (segment == 'Y') { // optional segments this program does not use
                ++i;
                continue;
            }
            if (segment == 'U')
                return refuse(QStringLiteral("Segmento"),
                              QStringLiteral("Linha %1: segmento U sem o segmento T antes dele.").arg(lineNo));
            // T, then its U on the next line
            if (i + 1 >= count || type(i + 1) != '3' || at(i + 1).at(13) != 'U')
                return refuse(QStringLiteral("Segmento"),
                              QStringLiteral("Linha %1: o segmento T não é seguido do seu segmento U.").arg(lineNo));
            const QByteArray &t = at(i);
            const QByteArray &u = at(i + 1);
            const int uLine = lineNo + 1;
            if (!rd.checkRecord(t, lineNo, Record::T) || !rd.checkRecord(u, uLine, Record::U)) return *rd.fault;
            if (*rd.number(u, uLine, Record::U, Field::Batch) != batchNo)
                return refuse(QStringLiteral("Lote"),
                              QStringLiteral("Linha %1: o segmento U é de outro lote.").arg(uLine));
            if (*rd.numberAt(u, uLine, seqSpec) != ++sequence)
                return refuse(
                        QStringLiteral("Número do registro no lote"),
                        QStringLiteral("Linha %1: o segmento U não segue o seu segmento T na numeração.").arg(uLine));
            ReturnItem item;
            item.line = lineNo;
            item.movement = rd.text(t, Record::T, Field::Movement);
            if (rd.text(u, Record::U, Field::Movement) != item.movement)
                return refuse(QStringLiteral("Código de movimento"),
                              QStringLiteral("Linha %1: o segmento U tem o movimento %2 e o seu segmento T, o %3.")
                                      .arg(uLine)
                                      .arg(rd.text(u, Record::U, Field::Movement), item.movement));
            const MovementCode code = movementCode(*bank, item.movement);
            item.movementWords = code.words;
            item.kind = code.kind;
            item.nossoNumeroText = rd.text(t, Record::T, Field::NossoNumero);
            if (allDigits(item.nossoNumeroText) && item.nossoNumeroText.size() <= 18)
                item.nossoNumero = item.nossoNumeroText.toLongLong();
            item.documentNumber = rd.text(t, Record::T, Field::DocumentNumber);
            const auto due = rd.date(t, lineNo, Record::T, Field::DueDate, true);
            const auto paid = rd.date(u, uLine, Record::U, Field::OccurrenceDate, true);
            const auto credit = rd.date(u, uLine, Record::U, Field::CreditDate, true);
            if (!due || !paid || !credit) return *rd.fault;
            item.dueDate = *due;
            item.paymentDate = *paid;
            item.creditDate = *credit;
            item.nominalCents = *rd.number(t, lineNo, Record::T, Field::NominalAmount);
            item.tariffCents = *rd.number(t, lineNo, Record::T, Field::Tariff);
            item.paidCents = *rd.number(u, uLine, Record::U, Field::PaidAmount);
            item.chargesCents = *rd.number(u, uLine, Record::U, Field::Charges);
            item.discountCents = *rd.number(u, uLine, Record::U, Field::DiscountGranted);
            item.abatementCents = *rd.number(u, uLine, Record::U, Field::AbatementGranted);
            item.creditedCents = *rd.number(u, uLine, Record::U, Field::CreditedAmount);
            const FieldSpec reasonSpec = cnab240Field(*bank, Record::T, Field::Reasons);
            const QString reasons = QString::fromLatin1(t.mid(reasonSpec.start - 1, reasonSpec.length));
            for (int k = 0; k < reasons.size(); k += 2) {
                const QString r = reasons.mid(k, 2).trimmed();
                if (r.isEmpty() || r == QLatin1String("00")) continue;
                item.reasons << QStringLiteral("%1 – %2").arg(r, reasonWords(*bank, item.movement, r));
            }
            if (item.kind == MovementKind::Paid) {
                if (!item.paymentDate.isValid())
                    return refuse(QStringLiteral("Data da ocorrência"),
                                  QStringLiteral("Linha %1: liquidação sem a data do pagamento.").arg(uLine));
                if (item.paidCents <= 0)
                    return refuse(QStringLiteral("Valor pago"),
                                  QStringLiteral("Linha %1: liquidação sem valor pago.").arg(uLine));
            }
            items << item;
            ++titles;
            i += 2;
        }
        // Batch trailer
        const int trailerLine = i + 1;
        if (i >= count || type(i) != '5')
            return refuse(QStringLiteral("Tipo de registro"),
                          QStringLiteral("Linha %1: o lote %2 não termina pelo trailer de lote (tipo 5).")
                                  .arg(qMin(trailerLine, count))
                                  .arg(batchNo));
        if (!rd.checkRecord(at(i), trailerLine, Record::BatchTrailer)) return *rd.fault;
        if (*rd.number(at(i), trailerLine, Record::BatchTrailer, Field::Batch) != batchNo)
            return refuse(QStringLiteral("Lote"),
                          QStringLiteral("Linha %1: o trailer é de outro lote.").arg(trailerLine));
        const qint64 told = *rd.number(at(i), trailerLine, Record::BatchTrailer, Field::BatchRecordCount);
        if (told != sequence + 2)
            return refuse(QStringLiteral("Quantidade de registros do lote"),
                          QStringLiteral("Linha %1: o trailer do lote diz %2 registros, mas o lote tem %3.")
                                  .arg(trailerLine)
                                  .arg(told)
                                  .arg(sequence + 2));
        const qint64 toldTitles = *rd.number(at(i), trailerLine, Record::BatchTrailer, Field::SimpleTitleCount);
        if (toldTitles != 0 && toldTitles != titles)
            return refuse(QStringLiteral("Quantidade de títulos"),
                          QStringLiteral("Linha %1: o trailer do lote diz %2 títulos, mas o lote tem %3.")
                                  .arg(trailerLine)
                                  .arg(toldTitles)
                                  .arg(titles));
        ++i;
    }
    if (batches == 0)
        return refuse(QStringLiteral("Tipo de registro"),
                      QStringLiteral("Linha 2: o arquivo não tem lote (cabeçalho de lote, tipo 1)."));
    const int trailerLine = i + 1;
    if (i >= count || type(i) != '9')
        return refuse(QStringLiteral("Tipo de registro"),
                      QStringLiteral("Linha %1: esperava-se %2 (tipo %3).")
                              .arg(qMin(trailerLine, count))
                              .arg(i < count && type(i) == '3' ? QStringLiteral("o cabeçalho de um lote")
                                                               : QStringLiteral("o trailer do arquivo"),
                                   i < count && type(i) == '3' ? QStringLiteral("1") : QStringLiteral("9")));
    if (!rd.checkRecord(at(i), trailerLine, Record::FileTrailer)) return *rd.fault;
    if (i + 1 != count)
        return refuse(QStringLiteral("Arquivo"),
                      QStringLiteral("Linha %1: há linhas depois do trailer do arquivo.").arg(trailerLine + 1));
    const qint64 toldBatches = *rd.number(at(i), trailerLine, Record::FileTrailer, Field::FileBatchCount);
    if (toldBatches != batches)
        return refuse(QStringLiteral("Quantidade de lotes"),
                      QStringLiteral("Linha %1: o trailer do arquivo diz %2 lote(s), mas o arquivo tem %3.")
                              .arg(trailerLine)
                              .arg(toldBatches)
                              .arg(batches));
    const qint64 toldLines = *rd.number(at(i), trailerLine, Record::FileTrailer, Field::FileRecordCount);
    if (toldLines != count)
        return refuse(QStringLiteral("Quantidade de registros"),
                      QStringLiteral("Linha %1: o trailer do arquivo diz %2 registros, mas o arquivo tem %3.")
                              .arg(trailerLine)
                              .arg(toldLines)
                              .arg(count));
    out.items = items;
    return out;
}

Checked<ReturnFile> readReturn(const QByteArray &bytes, const CollectionSettings &settings)
{
    Checked<ReturnFile> read = readReturn(bytes, settings.bank);
    if (!read) return read;
    // Checked and numeric by now: the header is the first line.
    const Cnab240Bank &bank = *cnab240Bank(settings.bank);
    const QByteArray header = bytes.left(kCnab240LineLength);
    auto numberOf = [&header, &bank](Field f) {
        const FieldSpec spec = cnab240Field(bank, Record::FileHeader, f);
        return spec.start > 0 ? header.mid(spec.start - 1, spec.length).trimmed().toLongLong() : 0;
    };
    const struct
    {
        Field field;
        QString expected;
        const char *what;
    } mine[] {
            {Field::CompanyDocument, digitsOnly(settings.beneficiaryDocument), "de outro beneficiário"},
            {Field::Agencia, digitsOnly(settings.agencia), "de outra agência"},
            {Field::Conta, digitsOnly(settings.conta), "de outra conta"},
    };
    for (const auto &m : mine) {
        const FieldSpec spec = cnab240Field(bank, Record::FileHeader, m.field);
        if (spec.start <= 0) continue;
        if (numberOf(m.field) != m.expected.toLongLong())
            return refuse(spec.name, lineFault(1, spec,
                                               QStringLiteral("o arquivo é %1 (%2), não do das configurações de "
                                                              "cobrança (%3).")
                                                       .arg(QString::fromUtf8(m.what))
                                                       .arg(numberOf(m.field))
                                                       .arg(m.expected)));
    }
    return read;
}

namespace {

// The file's bytes, refused before reading when it is too large for a return.
Checked<QByteArray> returnBytes(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return refuse(QStringLiteral("Arquivo"), QStringLiteral("O arquivo \"%1\" não existe.").arg(path));
    if (info.size() > kLargestReturnBytes)
        return refuse(QStringLiteral("Arquivo"),
                      QStringLiteral("O arquivo \"%1\" tem %2 MB; um retorno do banco não passa de %3 MB.")
                              .arg(info.fileName())
                              .arg(info.size() / (1024 * 1024))
                              .arg(kLargestReturnBytes / (1024 * 1024)));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("Arquivo"),
                      QStringLiteral("Não foi possível abrir \"%1\": %2").arg(path, f.errorString()));
    return f.read(kLargestReturnBytes + 1);
}

} // namespace

Checked<ReturnFile> readReturnFile(const QString &path, const QString &bankKey)
{
    const Checked<QByteArray> bytes = returnBytes(path);
    if (!bytes) return bytes.refusal();
    return readReturn(*bytes, bankKey);
}

Checked<ReturnFile> readReturnFile(const QString &path, const CollectionSettings &settings)
{
    const Checked<QByteArray> bytes = returnBytes(path);
    if (!bytes) return bytes.refusal();
    return readReturn(*bytes, settings);
}

} // namespace collection
