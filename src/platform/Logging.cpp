#include "platform/Logging.h"

Q_LOGGING_CATEGORY(lcPlatform, "velmora.platform")
Q_LOGGING_CATEGORY(lcWidgets, "velmora.widgets")
Q_LOGGING_CATEGORY(lcData, "velmora.data")
Q_LOGGING_CATEGORY(lcForms, "velmora.forms")
Q_LOGGING_CATEGORY(lcClients, "velmora.clients")
Q_LOGGING_CATEGORY(lcReceivables, "velmora.receivables")
Q_LOGGING_CATEGORY(lcReports, "velmora.reports")
Q_LOGGING_CATEGORY(lcAdmin, "velmora.admin")
Q_LOGGING_CATEGORY(lcApp, "velmora.app")
Q_LOGGING_CATEGORY(lcSafety, "velmora.safety")
