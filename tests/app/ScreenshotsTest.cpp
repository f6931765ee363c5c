// Grabs the main window, a search form and a record form on sample rows.
// With VELMORA_SCREENSHOTS_DIR set the pictures are written there (the
// project keeps them in docs/screenshots); otherwise to a temporary folder.

#include "DataModuleFixture.h"

#include "widgets/DbEditors.h"
#include "widgets/DbGrid.h"
#include "forms/UCadConveniado.h"
#include "app/UPRincipal.h"
#include "admin/UCopias.h"
#include "receivables/UCobranca.h"
#include "forms/UPesqCid.h"
#include "forms/UPesqConveniado.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using velmora::test::DataModuleFixture;

class Screenshots : public DataModuleFixture
{
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        const QString env = qEnvironmentVariable("VELMORA_SCREENSHOTS_DIR");
        out = env.isEmpty() ? tmp.path() : env;
        QDir().mkpath(out);
        const char *providers[][5] = {
                {"Clínica São Lucas", "Cardiologia", "180", "120", "6832241010"},
                {"Dra. Ana Beatriz Moura", "Pediatria", "150", "95.5", "6832245566"},
                {"Laboratório Vida", "Análises Clínicas", "60", "35", "6832219090"},
                {"Dr. Carlos Eduardo Lima", "Ortopedia", "200", "140", "6832230011"},
                {"Odonto Sorriso", "Odontologia", "120", "80", "6832277788"},
                {"Dr. João D'Ávila", "Cardiologia", "190", "125", "6832201234"},
        };
        for (const auto &p : providers)
            fdb.exec(QStringLiteral(
                             "INSERT INTO CONVENIADOS (CODCONVENIADOS, NOME, ESPECIALIDADE, VALORCONSULTA, "
                             "VALORPLANO, FONE, CODCIDADE) SELECT GEN_ID(GEN_CONVENIADOS, 1), '%1', '%2', %3, %4, "
                             "'%5', MIN(CODCIDADE) FROM CIDADES WHERE DESCRICAO = 'Rio Branco'")
                             .arg(QString::fromUtf8(p[0]).replace(QLatin1String("'"), QLatin1String("''")),
                                  QString::fromUtf8(p[1]), QLatin1String(p[2]), QLatin1String(p[3]),
                                  QLatin1String(p[4])));
        fdb.commit();
    }

    // Shows the window as the active one, so typed keys reach it.
    static void present(QWidget *w)
    {
        w->show();
        QApplication::setActiveWindow(w);
        QApplication::processEvents();
    }

    void save(QWidget *w, const char *name)
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        const QPixmap shot = w->grab();
        ASSERT_FALSE(shot.isNull()) << name;
        EXPECT_GT(shot.width(), 300) << name;
        EXPECT_TRUE(shot.save(QDir(out).filePath(QString::fromLatin1(name)))) << name;
    }

    QTemporaryDir tmp;
    QString out;
};

TEST_F(Screenshots, MainSearchAndRecordWindows)
{
    Openers openers;
    TFPRincipal main(openers);
    main.setGeometry(0, 0, 1280, 760);
    main.show();
    save(&main, "main-window.png");

    auto providers = std::make_unique<TFPesqConveniado>();
    present(providers.get());
    QTest::keyClick(providers->EdPesquisa, Qt::Key_Return);
    save(providers.get(), "search-conveniados.png");

    auto cities = std::make_unique<TFPesqCid>();
    present(cities.get());
    QTest::keyClicks(cities->EdPesquisa, QStringLiteral("sa"));
    QTest::keyClick(cities->EdPesquisa, Qt::Key_Return);
    EXPECT_GT(cities->Grid->model()->rowCount(), 1);
    save(cities.get(), "search-cidades.png");
    cities.reset();

    dm.QConveniados.first();
    dm.QConveniados.edit();
    auto record = std::make_unique<TFCadConveniado>(providers->Qlista(), providers.get());
    present(record.get());
    save(record.get(), "record-conveniado.png");
    record->BtnCancelarClick();
}

TEST_F(Screenshots, CollectionSettingsAndCopiesWindows)
{
    auto collection = std::make_unique<TFCobranca>(dm.Db);
    present(collection.get());
    save(collection.get(), "cobranca.png");

    auto copies = std::make_unique<TFCopias>(dm);
    present(copies.get());
    save(copies.get(), "copias-de-seguranca.png");
}

} // namespace
