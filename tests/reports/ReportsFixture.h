/*
 * A test base that prepares a private program folder on top of DataModuleFixture before its setup
 * runs. The folder holds the RELPADRAO blank templates copied from the source tree, a settings
 * file, and a cache folder that XDG_CACHE_HOME points to. TearDown restores the paths and that
 * variable. Helpers write report templates, and commit catalogue and sample rows in separate steps
 * so that committedNames sees them as another workstation would. Seeded rows take keys from 9001
 * upward, one per nextKey call.
 */
#pragma once
// A fresh embedded database with the data module connected, the scripted
// dialogs, and a program folder of its own: Relatorios/ with the blank
// templates, the settings file and the user's cache folder (Exporta.txt).

#include "DataModuleFixture.h"

#include "platform/Paths.h"
#include "reportengine/Model.h"
#include "reportengine/TemplateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace reports::test {

inline QString sourceDir()
{
    // VELMORA_SOURCE_DIR overrides the source path compiled into the test, when it is set and not
    // empty.
    const QString env = qEnvironmentVariable("VELMORA_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(VELMORA_TEST_SOURCE_DIR) : env;
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    // Answers an empty array when the file cannot be opened, so callers compare contents without
    // checking for errors.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ReportsFixture : public velmora::test::DataModuleFixture
{
protected:
    void SetUp() override
    {
        // Stops before touching anything if the temporary folder could not be created.
        ASSERT_TRUE(m_dir.isValid());
        QDir root(m_dir.path());
        root.mkpath(QStringLiteral("Relatorios"));
        root.mkpath(QStringLiteral("cache"));
        const QDir blanks(sourceDir() + QStringLiteral("/resources/Relatorios"));
        // Copies only files matching RELPADRAO*.rtm from resources/Relatorios. Any copy that fails
        // stops the setup and names the file.
        for (const QString &f : blanks.entryList({QStringLiteral("RELPADRAO*.rtm")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(blanks.filePath(f), reportsDir() + f)) << f.toStdString();
        Paths::setProgramDir(m_dir.path());
        Paths::setSettingsFile(m_dir.path() + QStringLiteral("/VELMORA.Ini"));
        // Saves the old value before overriding it. qgetenv answers empty for an unset variable,
        // so unset and set-to-empty are treated the same at restore time.
        m_oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/cache")));
        // The base setup runs last, after the folders, paths and cache variable are in place.
        DataModuleFixture::SetUp();
    }

    void TearDown() override
    {
        // Empty strings clear the program folder and settings file set in SetUp.
        Paths::setProgramDir(QString());
        Paths::setSettingsFile(QString());
        if (m_oldCache.isEmpty())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", m_oldCache);
    }

    // Ends with '/', so templatePath and the copies in SetUp can append a file name directly.
    QString reportsDir() const { return m_dir.path() + QStringLiteral("/Relatorios/"); }
    QString templatePath(const QString &name) const { return reportsDir() + name + QStringLiteral(".rtm"); }
    QString scratch() const { return m_dir.path(); }

    // The files of the template folder, sorted.
    QStringList templateFiles() const { return QDir(reportsDir()).entryList(QDir::Files, QDir::Name); }

    // A catalogue row committed as another workstation would.
    void catalogue(const QString &name, const QString &type)
    {
        // Doubles each single quote in the name, so "D'Ávila" is stored as 'D''Ávila'. The key
        // comes from the CODIGOS generator. The commit makes the row visible to other connections.
        fdb.exec(QStringLiteral("INSERT INTO RELATORIOS (CODRELATORIO, NOME, TIPO) VALUES (GEN_ID(CODIGOS, 1), '%1', "
                                "'%2')")
                         .arg(QString(name).replace('\'', QStringLiteral("''")), type));
        fdb.commit();
    }
    // Committed catalogue rows of a type, by NOME.
    QStringList committedNames(const QString &type)
    {
        // Commits the fixture's pending work first, then reads through a new connection and
        // transaction. The result holds only committed rows, sorted by NOME.
        fdb.commit();
        auto db = fdb.connect();
        sql::Transaction tr(*db);
        sql::Query q(*db, tr);
        q.setSql(QStringLiteral("SELECT NOME FROM RELATORIOS WHERE TIPO = :TIPO ORDER BY NOME"));
        q.paramByName(QStringLiteral("TIPO")).setValue(type);
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.field(0).asString();
        q.close();
        tr.commit();
        return out;
    }

    // Writes a template with `detailText` in the detail band bound to `pipeline`.
    void writeTemplate(const QString &name, const QString &pipeline, const QString &detailText,
                       const QString &summaryText = QString())
    {
        // Starts from the blank template and sets A4 portrait. A single element at the origin
        // holds `detailText` in the detail band.
        report::ReportTemplate t = report::ReportTemplate::blank();
        t.name = name;
        t.page.paper = report::Paper::A4;
        t.page.orientation = report::Orientation::Portrait;
        t.data.pipeline = pipeline;
        t.data.detail.height = 6;
        report::Element e;
        e.rect = QRectF(0, 0, 180, 5);
        e.text = detailText;
        t.data.detail.elements.push_back(e);
        // The optional summary band copies the detail element's rectangle and replaces only its
        // text.
        if (!summaryText.isEmpty()) {
            report::Band s;
            s.kind = report::BandKind::Summary;
            s.name = QStringLiteral("Summary1");
            s.height = 6;
            report::Element se = e;
            se.text = summaryText;
            s.elements.push_back(se);
            t.summary = s;
        }
        // Saved as <name>.rtm in the private Relatorios folder.
        report::saveTemplate(t, templatePath(name));
    }

    // Rows of another workstation, committed. Keys from 9001 up.
    using DataModuleFixture::nextKey;
    // Pre-increments from 9000, so the first key is 9001 and each call gives a new one.
    int nextKey() { return ++m_key; }
    static QString sqlDate(const QDate &d)
    {
        // The doubled quotes in the format are literal quotes. For example, 2026-03-05 becomes
        // '2026-03-05', ready to drop into SQL, while an invalid date becomes bare NULL.
        return d.isValid() ? d.toString(QStringLiteral("''yyyy-MM-dd''")) : QStringLiteral("NULL");
    }
    int seedClient(const QString &name, const QDate &birth = QDate(), const QString &lixeira = QStringLiteral("N"),
                   const QString &fone = QString())
    {
        const int cod = nextKey();
        // An empty `lixeira` or `fone` is written as NULL instead of an empty string.
        fdb.exec(QStringLiteral("INSERT INTO PESSOAS (CODPESSOA, NOME, PESSOA, TIPO, STATUS, LIXEIRA, FONE, DATACAD) "
                                "VALUES (%1, %2, 'F', 'CLIENTE', 'A', %3, %4, CURRENT_DATE)")
                         .arg(cod)
                         .arg(quoted(name), lixeira.isEmpty() ? QStringLiteral("NULL") : quoted(lixeira),
                              fone.isEmpty() ? QStringLiteral("NULL") : quoted(fone)));
        // The CPF is 10000000000 plus the key. For example, key 9001 gives "10000009001", eleven
        // digits and different for each seeded client.
        fdb.exec(QStringLiteral("INSERT INTO PESSOAFISICA (CODPESSOA, CPF, DATANASC) VALUES (%1, '%2', %3)")
                         .arg(cod)
                         .arg(QString::number(10000000000LL + cod), sqlDate(birth)));
        fdb.commit();
        return cod;
    }
    int seedContract(int codPessoa, int nr)
    {
        const int cod = nextKey();
        // Every contract gets 12 instalments, percentage 10 and base value 500. Only the client
        // and the number vary.
        fdb.exec(QStringLiteral("INSERT INTO CONTRATOS (CODCONTRATO, CODPESSOA, NRCONTRATO, DATA, NRPACELAS, "
                                "PERCENTAGEM, VALORBASE) VALUES (%1, %2, %3, CURRENT_DATE, 12, 10, 500)")
                         .arg(cod)
                         .arg(codPessoa)
                         .arg(nr));
        fdb.commit();
        return cod;
    }
    int seedInstalment(int contrato, const QDate &due, double value)
    {
        const int cod = nextKey();
        // The instalment is always inserted unpaid ('N'), with MES fixed to 'X'.
        fdb.exec(QStringLiteral("INSERT INTO PARCELASCONTRATO (CODPARCELACONTRATO, CODCONTRATO, VENCIMENTO, VALOR, "
                                "MES, PAGO) VALUES (%1, %2, %3, %4, 'X', 'N')")
                         .arg(cod)
                         .arg(contrato)
                         .arg(sqlDate(due))
                         .arg(value));
        fdb.commit();
        return cod;
    }
    void seedReceipt(int parcela, const QDate &day, double value)
    {
        fdb.exec(QStringLiteral("INSERT INTO RECEBIMENTOS (CODRECEBIMENTO, CODPARCELACONTRATO, DATA, VALORPAGO) "
                                "VALUES (%1, %2, %3, %4)")
                         .arg(nextKey())
                         .arg(parcela)
                         .arg(sqlDate(day))
                         .arg(value));
        // Recording the receipt also marks its instalment paid, in the same commit.
        fdb.exec(QStringLiteral("UPDATE PARCELASCONTRATO SET PAGO = 'S' WHERE CODPARCELACONTRATO = %1").arg(parcela));
        fdb.commit();
    }
    void seedCash(const QString &what, double value, const QString &pago, const QDate &paid)
    {
        // Both DATA and DATAPGTO take the paid date, and every entry is typed '+'.
        fdb.exec(QStringLiteral("INSERT INTO MOVCAIXADIA (CODMOVCX, DATA, VALOR, DESCRICAO, TIPO, PAGO, DATAPGTO) "
                                "VALUES (%1, %2, %3, %4, '+', %5, %6)")
                         .arg(nextKey())
                         .arg(sqlDate(paid), QString::number(value), quoted(what), quoted(pago), sqlDate(paid)));
        fdb.commit();
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldCache;
    int m_key = 9000;
};

} // namespace reports::test
