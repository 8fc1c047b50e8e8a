#pragma once
// Runs a session and reports to an outputer; created by name (the session object
// factory's NewExecutor).
#include "app/RttiUtil.h"

class TConvertSession;
class TOutputer;

class TSessionExecutor : public TObject {
public:
    virtual void SetSession(TConvertSession* session) { FSession = session; }
    virtual bool Execute() = 0;
    virtual void Stop() = 0;

    void SetOutputer(TOutputer* outputer) { FOutputer = outputer; }
    TConvertSession* Session() const { return FSession; }

protected:
    TConvertSession* FSession = nullptr;
    TOutputer* FOutputer = nullptr;  // not owned
};
