#pragma once
// The access layer (Uni*): a text of several statements run in order on one connection.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/StrUtil.h"

class TUniConnection;
class TUniQuery;

class TUniScript {
public:
    explicit TUniScript(TUniConnection* connection = nullptr);
    TUniConnection* Connection = nullptr;
    // When set, statements run through this query (its connection when Connection is
    // not set) and the last statement that returns rows stays open in it.
    TUniQuery* DataSet = nullptr;
    std::string SQL;
    // Oracle scripts end a PL/SQL block with a "/" line.
    bool OracleBlocks = false;
    // Named substitution placeholders (&name) and their values.
    std::map<std::string, std::string, TTextLess> Macros;
    // eaFail (the default) raises the statement's message, eaAbort stops quietly,
    // eaContinue goes on with the next statement.
    enum TErrorAction { eaAbort, eaContinue, eaFail };
    std::function<void(const std::string& message, TErrorAction& action)> OnError;
    std::function<void(const std::string& statement, std::int64_t rowsAffected)> AfterExecute;

    void Execute();  // raises the statement's message when an error is not continued
    // The statement being run (for the events).
    const std::string& CurrentStatement() const { return FCurrent; }
    // Macro names found in the text, in order of first appearance.
    std::vector<std::string> FindMacros() const;
    static std::vector<std::string> SplitStatements(const std::string& text, bool oracleBlocks);
    std::string ExpandMacros(const std::string& text) const;

private:
    std::string FCurrent;
};
