/*
 * Checks a table definition and turns it into a create table statement followed by create index
 * statements, which Create runs one by one through Executor. Check reports only the first problem
 * found, as a place, row, field and message. The small members at the top are the base behaviour
 * the rest relies on: no name length limit, every type allowed as primary key, and names and types
 * kept as given. Quoting and qualifying go through Dictionary when one is set, and otherwise
 * through plain double quotes.
 */
#include "db/TableCreator.h"

#include <cctype>
#include <set>

#include "base/StrUtil.h"
#include "db/DBDictionary.h"
#include "db/UniSqlExecutor.h"

namespace {
// Characters no name may hold: ( ) ' # $ and the separators (line breaks included).
const std::string kBadChars = "()'#$ \t|/.,;:-+\r\n";
}  // namespace

// Splits on commas, trims each part and drops empty ones; the appended comma flushes the last
// part, so "a, ,b" gives a and b.
std::vector<std::string> SplitIndexColumns(const std::string& columns) {
    std::vector<std::string> out;
    std::string part;
    for (char c : columns + ",") {
        if (c == ',') {
            std::string t = TrimSpace(part);
            if (!t.empty()) out.push_back(t);
            part.clear();
        } else {
            part += c;
        }
    }
    return out;
}

std::vector<std::string> TTableCreator::GetTypeModes() const { return {DefaultType()}; }
int TTableCreator::MaxNameLength() const { return 0; }
bool TTableCreator::CanBePrimaryKey(const std::string&) const { return true; }
std::string TTableCreator::ProposeName(const std::string& name) const { return name; }
std::string TTableCreator::ProposeType(const std::string& nativeType) const {
    return nativeType.empty() ? DefaultType() : nativeType;
}

std::string TTableCreator::CheckName(const std::string& what, const std::string& name) const {
    int max = MaxNameLength();
    if (max > 0 && static_cast<int>(name.size()) > max)
        return what + " length can not > " + std::to_string(max) + ".";
    std::string bad;
    for (char c : name) {
        // Each bad character is listed once, in the order it first appears: "a b.c d" lists the
        // blank and the dot.
        if (kBadChars.find(c) != std::string::npos && bad.find(c) == std::string::npos) bad += c;
    }
    if (bad.empty()) return "";
    std::string message = what + " can not contain char" + " " + "\"" + " ";
    for (char c : bad) message += std::string(1, c) + " ";
    return message + " " + "\"" + ".";
}

TTableCheck TTableCreator::Check(TTableDef& def) const {
    TTableCheck r;
    // Fills r with the first problem and returns it, so each check returns on its own failure.
    auto fail = [&r](TTableCheck::TPlace place, int row, int field, std::string message) {
        r.Place = place;
        r.Row = row;
        r.Field = field;
        r.Message = std::move(message);
        return r;
    };
    if (TrimSpace(def.Name).empty()) return fail(TTableCheck::tpTableName, -1, 0, "Please input Table Name");
    if (auto m = CheckName("Table Name", def.Name); !m.empty()) return fail(TTableCheck::tpTableName, -1, 0, m);
    if (def.Columns.empty()) return fail(TTableCheck::tpColumn, -1, 0, "No Field, Please add");
    for (size_t i = 0; i < def.Columns.size(); ++i) {
        TColumnDef& c = def.Columns[i];
        const std::string row = std::to_string(i + 1);
        if (TrimSpace(c.Name).empty()) return fail(TTableCheck::tpColumn, i, 0, "Please input Field Name, Row: " + row);
        if (auto m = CheckName("Field Name", c.Name); !m.empty())
            return fail(TTableCheck::tpColumn, i, 0, m + " Row: " + row);
        if (TrimSpace(c.Type).empty()) return fail(TTableCheck::tpColumn, i, 1, "Please select Data Type, Row: " + row);
        // Clears the primary-key flag in def before reporting, which is why def is not const.
        if (c.PrimaryKey && !CanBePrimaryKey(c.Type)) {
            c.PrimaryKey = false;
            return fail(TTableCheck::tpColumn, i, 4, "can not set primary key to data type " + c.Type);
        }
        // Compares trimmed names with each earlier row, so the message names the first earlier
        // duplicate.
        for (size_t j = 0; j < i; ++j) {
            if (SameText(TrimSpace(def.Columns[j].Name), TrimSpace(c.Name)))
                return fail(TTableCheck::tpColumn, i, 0,
                            "Duplicate column name \"" + TrimSpace(c.Name) + "\" at row " + std::to_string(j + 1) +
                                " and row " + row);
        }
    }
    for (size_t i = 0; i < def.Indexes.size(); ++i) {
        const TIndexDef& x = def.Indexes[i];
        const std::string row = std::to_string(i + 1);
        if (TrimSpace(x.Name).empty()) return fail(TTableCheck::tpIndex, i, 0, "Please input Index Name, Row: " + row);
        if (auto m = CheckName("Index Name", x.Name); !m.empty())
            return fail(TTableCheck::tpIndex, i, 0, m + " Row: " + row);
        // A columns text holding only commas and blanks counts as empty.
        if (SplitIndexColumns(x.Columns).empty())
            return fail(TTableCheck::tpIndex, i, 1, "Please input Columns, Row: " + row);
        for (size_t j = 0; j < i; ++j) {
            if (SameText(TrimSpace(def.Indexes[j].Name), TrimSpace(x.Name)))
                return fail(TTableCheck::tpIndex, i, 0,
                            "Duplicate index name \"" + TrimSpace(x.Name) + "\" at row " + std::to_string(j + 1) +
                                " and row " + row);
        }
    }
    // When no problem is found, r is returned as it was constructed.
    return r;
}

std::string TTableCreator::QuoteName(const std::string& name) const {
    return Dictionary ? Dictionary->Helper().QuoteName(name) : "\"" + name + "\"";
}

std::string TTableCreator::QualifiedName(const TTableDef& def) const {
    if (Dictionary) return Dictionary->GetQualifiedName(def.Schema, def.Name);
    std::string t = QuoteName(TrimSpace(def.Name));
    // A blank schema leaves the table name unqualified.
    return TrimSpace(def.Schema).empty() ? t : QuoteName(TrimSpace(def.Schema)) + "." + t;
}

// Accepts an optional sign, digits and at most one dot, with at least one digit: "-.5" passes,
// while "+" and "1.2.3" do not.
bool TTableCreator::IsNumberText(const std::string& text) {
    std::string t = TrimSpace(text);
    if (t.empty()) return false;
    size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    bool digits = false, dot = false;
    for (; i < t.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(t[i])))
            digits = true;
        else if (t[i] == '.' && !dot)
            dot = true;
        else
            return false;
    }
    return digits;
}

bool TTableCreator::StartsText(const std::string& text, const std::string& prefix) {
    // The length test comes first, so substr never cuts a shorter text.
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

std::string TTableCreator::ColumnType(const TColumnDef& column, bool) const { return TrimSpace(column.Type); }

std::string TTableCreator::ColumnTail(const TColumnDef& column, bool notNull, bool) const {
    std::string tail;
    // The default clause comes before not null, and DefaultClause receives the trimmed type.
    if (!column.Default.empty()) tail += DefaultClause(TrimSpace(column.Type), column.Default);
    if (notNull) tail += " not null ";
    return tail;
}

// The constraint name is "pk_" plus the table name with blanks dropped and hyphens turned into
// underscores, cut to MaxNameLength: table "my-table x" gives pk_my_tablex.
std::string TTableCreator::KeyConstraint(const TTableDef& def, const std::vector<std::string>& keys) const {
    std::string name;
    for (char c : TrimSpace(def.Name)) {
        if (c == ' ') continue;
        name += c == '-' ? '_' : c;
    }
    name = "pk_" + name;
    int max = MaxNameLength();
    if (max > 0 && static_cast<int>(name.size()) > max) name.resize(max);
    std::string cols;
    for (size_t i = 0; i < keys.size(); ++i) cols += (i ? "," : "") + QuoteName(keys[i]);
    return "CONSTRAINT " + name + " PRIMARY KEY(" + cols + ")";
}

std::string TTableCreator::IndexName(const TTableDef& def, const TIndexDef& index) const {
    std::string name = TrimSpace(index.Name);
    std::string table = TrimSpace(def.Name);
    // The table name is appended only when the index name does not already contain it: index ix on
    // table orders gives ix_orders.
    if (name.find(table) == std::string::npos) name += "_" + table;
    std::string out;
    for (char c : name) {
        if (c == ' ') continue;
        out += c == '.' ? '_' : c;
    }
    int max = MaxNameLength();
    if (max > 0 && static_cast<int>(out.size()) > max) out.resize(max);
    return out;
}

std::vector<std::string> TTableCreator::BuildSql(const TTableDef& def) const {
    std::vector<std::string> keys;
    for (const auto& c : def.Columns)
        if (c.PrimaryKey) keys.push_back(TrimSpace(c.Name));
    // Key columns, and the sole column of any single-column unique index, are made not null.
    std::set<std::string, TTextLess> notNull(keys.begin(), keys.end());
    for (const auto& x : def.Indexes) {
        auto cols = SplitIndexColumns(x.Columns);
        if (x.Kind == "UNIQUE" && cols.size() == 1) notNull.insert(cols[0]);
    }
    // soleKey tells ColumnType and ColumnTail that this column alone forms the key.
    const bool soleKey = keys.size() == 1;
    std::string sql = "create table " + QualifiedName(def) + " (" + "\r\n";
    for (const auto& c : def.Columns) {
        std::string name = TrimSpace(c.Name);
        sql += QuoteName(name) + " " + ColumnType(c, soleKey && c.PrimaryKey) +
               ColumnTail(c, notNull.count(name) > 0, soleKey && c.PrimaryKey) + "," + "\r\n";
    }
    std::string key = keys.empty() ? "" : KeyConstraint(def, keys);
    if (!key.empty()) {
        sql += key;
    } else {
        // Removes the comma, carriage return and line feed after the last column when no
        // constraint follows.
        sql.erase(sql.size() - 3);  // the last "," and its line break
    }
    sql += "\r\n)";
    std::vector<std::string> statements{sql};
    std::set<std::string, TTextLess> keySet(keys.begin(), keys.end());
    for (const auto& x : def.Indexes) {
        auto cols = SplitIndexColumns(x.Columns);
        bool onKey = false;
        // An index that touches any key column is skipped, not only one that matches the key
        // exactly.
        for (const auto& c : cols) onKey = onKey || keySet.count(c) > 0;
        if (onKey) continue;
        std::string list;
        for (size_t i = 0; i < cols.size(); ++i) list += (i ? "," : "") + QuoteName(cols[i]);
        statements.push_back(std::string("create ") + (x.Kind == "UNIQUE" ? "unique " : "") + "index " +
                             IndexName(def, x) + " on " + QualifiedName(def) + " (" + list + ")");
    }
    return statements;
}

void TTableCreator::Create(const TTableDef& def) const {
    // Statements run in BuildSql's order, the table before its indexes.
    if (!Executor) throw Exception("The table creator has no SQL executor.");
    for (const auto& statement : BuildSql(def)) Executor->Execute(statement);
}
