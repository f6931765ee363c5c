#pragma once
// A fresh embedded database in a temporary folder, with the tables a test asks for.

#include "sql/Database.h"
#include "sql/Transaction.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class TempDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("test.fdb"));
        sql::Database::createDatabase(path);
        db = std::make_unique<sql::Database>();
        db->setDatabaseName(path);
        db->connect();
    }
    void TearDown() override { db.reset(); }

    // DDL runs in its own transaction and is committed before use.
    void ddl(std::initializer_list<const char *> statements)
    {
        sql::Transaction t(*db);
        for (const char *s : statements) {
            db->executeImmediate(QString::fromUtf8(s), t);
            t.commit();
        }
    }
    void exec(const QString &s)
    {
        sql::Transaction t(*db);
        db->executeImmediate(s, t);
        t.commit();
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<sql::Database> db;
};
