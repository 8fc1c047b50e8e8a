/*
 * Builds and tears down the conversion application's shared objects. Construct creates the
 * factories, publishes the session object factory and the session manager in globals, and routes
 * the manager's batch-file requests to the batch-file creator. The destructor clears those globals
 * before freeing the factory.
 */
#include "main/ConvertApp.h"

#include "automation/LogonBatchFileCreator.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/GlobalFactories.h"
#include "session/SessionManager.h"

TConvertApp::TConvertApp(int argc, char** argv) : TDataApp(argc, argv) {}

TConvertApp::~TConvertApp() {
    // The globals are cleared first, so nothing reaches them through the objects being freed.
    SessionObjectFactory = nullptr;
    AppSessionManager = nullptr;
    FSessionObjectFactory.reset();
}

void TConvertApp::Construct() {
    CreateSessionObjectFactory();
    CreateObjects();
    SessionObjectFactory = FSessionObjectFactory.get();
    FBatchFileCreator = std::make_unique<TLogonBatchFileCreator>(GetSourceLogonOption(), GetDestLogonOption());
    FSessionManager = std::make_unique<TSessionManager>();
    FSessionManager->OnMakeBatchFile = [this](const std::string& sessionFile) {
        auto options = FBatchFileCreator->NewOptions(sessionFile);
        std::string message;
        // Whatever message the creator returns is dropped.
        FBatchFileCreator->Create(*options, message);
    };
    AppSessionManager = FSessionManager.get();
    FConstructed = true;
}

TConvertApp& TConvertApp::ConvertInstance() {
    auto* app = dynamic_cast<TConvertApp*>(FInstance);
    // A failed cast means the running instance is not a conversion application, or none exists.
    if (!app) throw Exception("TConvertApp not create.");
    return *app;
}

void TConvertApp::Run() {
    TDataApp::Run();
    // The instance (and with it the factories) is freed by RunSheetmere, which owns it.
}
