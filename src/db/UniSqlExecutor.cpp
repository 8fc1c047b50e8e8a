// The access layer (Uni*): scripts run on one connection.
#include "db/UniSqlExecutor.h"

#include "app/Logger.h"
#include "db/UniConnection.h"
#include "db/SqlRunText.h"
#include "db/UniScript.h"

bool TUniSqlExecutor::Execute(const std::string& sql) {
    GlobalLog().Debug(MaskStringLiterals(sql));
    TUniScript script(FConnection);
    script.SQL = sql;
    // Oracle block syntax is switched on only when the provider is named "Oracle"; a null
    // connection leaves it off.
    script.OracleBlocks = FConnection && FConnection->ProviderName == "Oracle";
    // Each error reported to OnError is answered with eaFail, whatever its message.
    script.OnError = [](const std::string&, TUniScript::TErrorAction& action) { action = TUniScript::eaFail; };
    script.Execute();
    return true;
}
