#pragma once
// The client record's dialogs that the program makes once and reuses for the
// run: FData (the base date), FGeraParcela (one instalment) and FEndCli (an
// extra address). One ClientDialogs, owned by the program's entry routine,
// makes them at start-up with the data module up. Their editors are bound to
// the data module's datasets, so they go with it: a copy that outlived it
// would write into datasets that no longer exist.

#include <QMetaObject>
#include <QPointer>

#include <memory>

class TFData;
class TFEndCli;
class TFGeraParcela;

namespace clients {

class ClientDialogs
{
public:
    ClientDialogs();
    ~ClientDialogs();
    ClientDialogs(const ClientDialogs &) = delete;
    ClientDialogs &operator=(const ClientDialogs &) = delete;

    // Makes the three dialogs (once) over the data module of the moment.
    void create();

private:
    void drop();

    std::unique_ptr<TFData> m_data;
    std::unique_ptr<TFGeraParcela> m_geraParcela;
    std::unique_ptr<TFEndCli> m_endCli;
    QMetaObject::Connection m_dataModuleGone;
};

} // namespace clients

// The dialogs of the run, null before ClientDialogs::create() and after the
// data module they were made for is gone.
extern QPointer<TFData> FData;
extern QPointer<TFGeraParcela> FGeraParcela;
extern QPointer<TFEndCli> FEndCli;
