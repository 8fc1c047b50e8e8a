#pragma once
// Package pieces that the model keeps from a read .xlsx file for writing back.
#include <string>
#include <vector>

// One relationship from a source part: Id ("rId3"), Type (full URI), Target
// (relative to the source part's folder, or an URI when TargetMode is "External").
struct TXc12Relationship {
    std::string Id;
    std::string Type;
    std::string Target;
    std::string TargetMode;  // "" or "External"
};

// A package part the model does not interpret, kept byte for byte. Name is the
// part name without the leading "/" ("xl/drawings/drawing1.xml"). Relationship
// parts of kept parts ("xl/drawings/_rels/drawing1.xml.rels") are kept parts
// too; ContentType is empty for them (the "rels" default covers them).
struct TXc12KeptPart {
    std::string Name;
    std::string ContentType;
    std::string Data;
};

// A content-type default of a read package (extension without dot).
struct TXc12ContentTypeDefault {
    std::string Extension;
    std::string ContentType;
};
