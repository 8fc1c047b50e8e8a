#pragma once
// The product: TTablomir is the product line's application (sessions of the Tablomir kind,
// no target database), TSheetmere this program. RunSheetmere is all that main() calls.
#include <memory>
#include <string>

#include "main/DBConvertApp.h"

class TTablomir : public TDBConvertApp {
public:
    using TDBConvertApp::TDBConvertApp;
    void RunWindow() override;
    void CreateSessionObjectFactory() override;
    void InitDestDBType() override;
};

class TSheetmere : public TTablomir {
public:
    TSheetmere(int argc, char** argv);
    ~TSheetmere() override;
    // Creates the single instance and builds its factories; the caller owns it.
    static std::unique_ptr<TSheetmere> Create(int argc, char** argv);
};

// Unit start-up (loggers, config.ini, start-page flag), then Create, Run; returns the exit code.
int RunSheetmere(int argc, char** argv);
std::string UsageText();
