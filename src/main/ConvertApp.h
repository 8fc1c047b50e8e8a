#pragma once
// The application chain above the base: an application that converts sessions owns the
// session object factory, the session manager and the batch-file creator for the whole run.
#include <memory>

#include "app/App.h"

class TConvertSessionObjectFactory;
class TSessionManager;
class TLogonBatchFileCreator;
class TDBObjectFactory;
class TDBConvertObjectFactory;
class TDBLogonOption;

class TConvertApp : public TDataApp {
public:
    TConvertApp(int argc, char** argv);
    ~TConvertApp() override;
    static TConvertApp& ConvertInstance();  // raises "TConvertApp not create."
    void Run() override;
    virtual void CreateObjects() = 0;
    virtual void FreeObjects() = 0;
    virtual void CreateSessionObjectFactory() = 0;
    TSessionManager* SessionManager() const { return FSessionManager.get(); }
    TLogonBatchFileCreator* BatchFileCreator() const { return FBatchFileCreator.get(); }
    virtual TDBLogonOption* GetSourceLogonOption() const { return nullptr; }
    virtual TDBLogonOption* GetDestLogonOption() const { return nullptr; }
protected:
    std::unique_ptr<TConvertSessionObjectFactory> FSessionObjectFactory;
    std::unique_ptr<TSessionManager> FSessionManager;
    std::unique_ptr<TLogonBatchFileCreator> FBatchFileCreator;
    // Builds the factories (step 3 of the construction); called by the most derived
    // constructor, since virtual calls do not reach derived classes from a base constructor.
    void Construct();
    bool FConstructed = false;
};
