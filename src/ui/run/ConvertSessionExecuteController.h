#pragma once
// The run controller: runs the wizard's session with the window outputer on the run page's
// controls, and stops it.
//
// The run stays on the window's thread. The row loop lets Qt handle pending events at most
// every 20 ms between two rows; a click on Stop is handled there and takes effect before the
// next row and the next item. Thus the memo, the log file and the written file agree exactly
// on where the run stopped, every widget is touched by the window's thread only, and the
// core's objects (connections opened for one thread, the run's logger) stay single-threaded.
#include <memory>

#include "ui/wizard/ControllerRoles.h"

class TConvertSessionExecutor;
class TProgressBatchOutputer;
class TProgressConvertOutputer;

class TConvertSessionExecuteController : public TExecuteController {
public:
    TConvertSessionExecuteController();
    ~TConvertSessionExecuteController() override;

    // Creates the outputer and the executor and gives them the run page's controls.
    void InitUI() override;
    // Checks the connection, then resets the display, says "Converting..." and executes.
    void Run() override;
    void Stop() override;

    TConvertSessionExecutor& Executor() const { return *FExecutor; }
    TProgressConvertOutputer& Outputer() const { return *FOutputer; }

protected:
    // The source connection answers (reconnecting when needed; the logon shows why not).
    virtual bool CheckConnections();

    std::unique_ptr<TProgressConvertOutputer> FOutputer;
    std::unique_ptr<TConvertSessionExecutor> FExecutor;
};

// Sessions of several items: also the progress over the items.
class TNItemConvertSessionExecuteController : public TConvertSessionExecuteController {
public:
    TNItemConvertSessionExecuteController();
    ~TNItemConvertSessionExecuteController() override;
    void InitUI() override;

    TProgressBatchOutputer& BatchOutputer() const { return *FBatchOutputer; }

private:
    std::unique_ptr<TProgressBatchOutputer> FBatchOutputer;
};

// The application's title while a stopped run winds down.
extern const char* const kStoppedTitle;
