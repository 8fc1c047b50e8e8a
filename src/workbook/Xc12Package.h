#pragma once
// Part of the workbook data model (Xc12). Package pieces that the model keeps from a read file
// for writing back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "workbook/ZipReader.h"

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
// Relationship parts are held in Data (they are read and may be rewritten);
// every other part stays in the read package (Source, Entry) and is copied
// from there as it is stored when the workbook is written, never held whole.
struct TXc12KeptPart {
    std::string Name;
    std::string ContentType;
    std::string Data;
    std::shared_ptr<TZipReader> Source;
    TZipEntry Entry;
};

// A content-type default of a read package (extension without dot).
struct TXc12ContentTypeDefault {
    std::string Extension;
    std::string ContentType;
};

// One record of a read .xls workbook stream, kept as id and data. Ids 0x8001 to
// 0x8106 are markers: the place of a group of records (their bytes, id + length
// + data one after the other, in Data when the group is kept rather than
// generated from the model).
struct TXLSBiffRecord {
    std::uint16_t Id = 0;
    std::string Data;
};
