#pragma once

#include <QLoggingCategory>

// The program's logging categories, one per subsystem. A failure the program
// handles without telling the user (a cleanup that failed, a close the server
// refused) is written to its category as a warning; a failure that loses work
// nobody can be told about is critical. The support log (LogFile) keeps both.
// The data layer below this one has its own: velmora.sql (sql/Logging.h).
Q_DECLARE_LOGGING_CATEGORY(lcPlatform) // velmora.platform
Q_DECLARE_LOGGING_CATEGORY(lcWidgets) // velmora.widgets
Q_DECLARE_LOGGING_CATEGORY(lcData) // velmora.data
Q_DECLARE_LOGGING_CATEGORY(lcForms) // velmora.forms
Q_DECLARE_LOGGING_CATEGORY(lcClients) // velmora.clients
Q_DECLARE_LOGGING_CATEGORY(lcReceivables) // velmora.receivables
Q_DECLARE_LOGGING_CATEGORY(lcReports) // velmora.reports
Q_DECLARE_LOGGING_CATEGORY(lcAdmin) // velmora.admin
Q_DECLARE_LOGGING_CATEGORY(lcApp) // velmora.app
Q_DECLARE_LOGGING_CATEGORY(lcSafety) // velmora.safety
