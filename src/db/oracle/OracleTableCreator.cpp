/*
 * Supplies the Oracle specifics of the table creator: the column types offered, the types for the
 * type modes, which types may be primary-key columns, DEFAULT clauses and upper-cased proposed
 * names.
 */
#include "db/oracle/OracleTableCreator.h"

#include "base/StrUtil.h"

REGISTER_CLASS(TOracleTableCreator);

std::vector<std::string> TOracleTableCreator::GetTypeList() const {
    return {"binary_double", "binary_float", "blob", "clob", "char(255)", "date", "long", "long raw", "nclob",
            "number", "nvarchar2(255)", "raw(2000)", "timestamp", "timestamp with local time zone",
            "timestamp with time zone", "varchar2(255)"};
}

std::vector<std::string> TOracleTableCreator::GetTypeModes() const { return {"nvarchar2(255)", "varchar2(255)", "clob"}; }

// LOB and LONG types, trimmed and in any case, are refused.
bool TOracleTableCreator::CanBePrimaryKey(const std::string& type) const {
    for (const char* t : {"blob", "clob", "long", "long raw", "nclob"})
        if (SameText(TrimSpace(type), t)) return false;
    return true;
}

// Date and timestamp types ignore the text; number(1) maps true and false to 1 and 0; a number or
// binary_ type with numeric text gives " DEFAULT 42 "; anything else is quoted with quotes
// doubled, "it's" giving " DEFAULT 'it''s' ".
std::string TOracleTableCreator::DefaultClause(const std::string& type, const std::string& text) const {
    if (SameText(type, "date")) return " DEFAULT sysdate ";
    if (LowerCase(type).find("timestamp") != std::string::npos) return " DEFAULT CURRENT_TIMESTAMP ";
    if (SameText(type, "number(1)")) {
        if (SameText(text, "true")) return " DEFAULT 1 ";
        if (SameText(text, "false")) return " DEFAULT 0 ";
    }
    // A number goes in as it is; any other text as a string literal, so that a quote in it
    // cannot end the literal.
    if (StartsText(type, "number") || StartsText(type, "binary_")) {
        if (IsNumberText(text)) return " DEFAULT " + TrimSpace(text) + " ";
    }
    std::string quoted;
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return " DEFAULT '" + quoted + "' ";
}

std::string TOracleTableCreator::ProposeName(const std::string& name) const { return UpperCase(name); }
