#pragma once
// An application that converts database data: it owns the database and conversion factories
// and publishes them through the process-wide pointers while it lives.
#include <memory>
#include <string>
#include <vector>

#include "main/ConvertApp.h"

class TDBConvertApp : public TConvertApp {
public:
    TDBConvertApp(int argc, char** argv);
    ~TDBConvertApp() override;
    static TDBConvertApp& DBConvertInstance();  // raises "TDBConvertApp not create."
    bool RunCommandLine() override;
    void GetSystemInfo(std::string& info) const override;
    void CreateObjects() override;
    void FreeObjects() override;
    virtual void InitSourceDBType();
    virtual void InitDestDBType() = 0;
    virtual bool SourceIsDest() const;
    std::string GetSourceDBInfo() const override;
    std::string GetDestDBInfo() const override;
    void ChangeSourceDBType(const std::string& dbType) override;

    TDBLogonOption* GetSourceLogonOption() const override;
    TDBLogonOption* GetDestLogonOption() const override;
    TDBObjectFactory* GetSourceDBObjectFactory() const { return FSourceDBObjectFactory.get(); }

    std::string SourceDBType;
    std::string DestDBType;

protected:
    std::unique_ptr<TDBObjectFactory> FSourceDBObjectFactory;
    std::unique_ptr<TDBObjectFactory> FDestDBObjectFactory;  // none here: this product writes files
    std::unique_ptr<TDBConvertObjectFactory> FSourceConvertObjectFactory;
    std::unique_ptr<TDBConvertObjectFactory> FDestConvertObjectFactory;
    // Source factories of the types the user left in the logon dialog: kept, because the
    // dialog that switched away still uses their objects until it closes, and reused when
    // the user comes back to the type.
    std::vector<std::unique_ptr<TDBObjectFactory>> FIdleSourceDBObjectFactories;
};
