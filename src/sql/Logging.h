#pragma once

#include <QLoggingCategory>

// velmora.sql: what the data layer swallows on purpose (a failed rollback
// after a failed commit, a detach the server refused, a cursor that would not
// close) goes here, so that the support log shows it.
Q_DECLARE_LOGGING_CATEGORY(lcSql)
