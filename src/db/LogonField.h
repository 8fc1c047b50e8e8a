#pragma once
// What a logon form shows for one value of a logon option: the window builds its
// database page from a list of these, the command line checks its values with the same
// checks, so neither needs to know which database it talks to.
#include <functional>
#include <string>
#include <vector>

enum class TLogonFieldKind {
    Text,      // one line of text
    Password,  // one line, masked; followed by the option's "Save Password" flag
    File,      // a path, with a browse button
    Number,    // a whole number between Minimum and Maximum
    Choice,    // one of Choices (or typed, when Editable)
    Flag       // "True" or "False", shown as a check box captioned by Caption
};

struct TLogonChoice {
    std::string Value;    // stored in the option
    std::string Caption;  // shown; "&" marks the shortcut key
    std::string Id;       // names the radio button ("rb" + Id) when shown as radio buttons
};

// "" when the value is fine, else the message that says what is missing.
using TLogonCheck = std::function<std::string(const std::string& value)>;

struct TLogonField {
    std::string Name;     // the option's value (TDBLogonOption::GetFieldValue)
    std::string Id;       // names the control: "edt" + Id, "cbb" + Id, "spn" + Id, "chk" + Id
    std::string Caption;  // the label, "&" marks the shortcut key
    TLogonFieldKind Kind = TLogonFieldKind::Text;
    std::string Default;  // shown when no remembered entry fills the form
    std::string Placeholder;
    std::string Hint;     // a quiet line under the field
    int MaxLength = 0;    // 0: no limit
    int Minimum = 0, Maximum = 65535;  // Number only
    std::vector<TLogonChoice> Choices;  // Choice only
    bool Editable = false;              // Choice only: a value may be typed
    bool Radio = false;                 // Choice only: radio buttons instead of a list
    std::string BrowseTitle, BrowseFilter;  // File only: the file dialog's caption and filters
    bool OfferCreate = false;               // File only: a missing file may be created empty
    // Shown (and checked, and stored last) only while the field named ShownWith holds one
    // of ShownFor; always shown when ShownWith is empty.
    std::string ShownWith;
    std::vector<std::string> ShownFor;
    // The form's check of the typed value, and the check of values that come from
    // elsewhere (command line, session file) before a script stores them; either may be
    // empty. The form checks in CheckStep order (ties: list order), not display order.
    TLogonCheck Check;
    TLogonCheck ValuesCheck;
    int CheckStep = 0;
};

// The check that a value is not empty (blank when trimmed, unless trim is false).
TLogonCheck RequireValue(std::string message, bool trim = true);
// Whether field is shown while the fields hold the values value(name) gives.
bool LogonFieldShown(const TLogonField& field, const std::function<std::string(const std::string&)>& value);
// The fields in the order the form checks them.
std::vector<const TLogonField*> LogonFieldsInCheckOrder(const std::vector<TLogonField>& fields);
