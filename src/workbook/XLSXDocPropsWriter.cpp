/*
 * Writes the two document-property parts, docProps/core.xml and docProps/app.xml, and adds each
 * one's package-level relationship before the part itself. Core properties kept in the model are
 * written verbatim. Otherwise a minimal part is built, with an empty creator and last modifier and
 * fixed timestamps. App properties are always generated: one heading pair counts the sheets,
 * followed by their names in sheet order, plus a fixed application name and version.
 */
#include "workbook/XLSXDocPropsWriter.h"

#include <string>

#include "workbook/XLSXNames.h"

void TXLSXDocPropsWriter::WriteCore(TOpcPackageWriter& pkg, const TXc12Manager& model) {
    pkg.AddRelationship("", "docProps/core.xml", xlsx::kRelCoreProperties);
    // Kept XML is not checked; it is written as it is and nothing is generated.
    if (!model.CoreXml.empty()) {
        pkg.WritePart("docProps/core.xml", xlsx::kCtCoreProperties, model.CoreXml);
        return;
    }
    TXmlWriter& w = pkg.BeginPart("docProps/core.xml", xlsx::kCtCoreProperties);
    w.StartElement("cp:coreProperties",
                   TXmlAttributes()
                       .Add("xmlns:cp", xlsx::kNsCoreProperties)
                       .Add("xmlns:dc", xlsx::kNsDublinCore)
                       .Add("xmlns:dcterms", xlsx::kNsDublinCoreTerms)
                       .Add("xmlns:dcmitype", xlsx::kNsDublinCoreTypes)
                       .Add("xmlns:xsi", xlsx::kNsSchemaInstance));
    w.EmptyElement("dc:creator");
    w.EmptyElement("cp:lastModifiedBy");
    // Both timestamps are the same constant, so the output never depends on the clock.
    w.SimpleElement("dcterms:created", "2000-01-01T12:00:00Z", TXmlAttributes().Add("xsi:type", "dcterms:W3CDTF"));
    w.SimpleElement("dcterms:modified", "2000-01-01T12:00:00Z", TXmlAttributes().Add("xsi:type", "dcterms:W3CDTF"));
    w.EndElement("cp:coreProperties");
    pkg.EndPart();
}

void TXLSXDocPropsWriter::WriteApp(TOpcPackageWriter& pkg, const TXc12Manager& model) {
    pkg.AddRelationship("", "docProps/app.xml", xlsx::kRelExtendedProperties);
    TXmlWriter& w = pkg.BeginPart("docProps/app.xml", xlsx::kCtExtendedProperties);
    w.StartElement("Properties", TXmlAttributes()
                                     .Add("xmlns", xlsx::kNsExtendedProperties)
                                     .Add("xmlns:vt", xlsx::kNsDocPropsVTypes));
    w.StartElement("HeadingPairs");
    // The vector size of 2 covers the label variant and the count variant; with 3 sheets it holds
    // "Worksheets" and 3.
    w.StartElement("vt:vector", TXmlAttributes().AddInt("size", 2).Add("baseType", "variant"));
    w.StartElement("vt:variant");
    w.SimpleElement("vt:lpstr", "Worksheets");
    w.EndElement("vt:variant");
    w.StartElement("vt:variant");
    w.SimpleElement("vt:i4", std::to_string(model.Sheets.size()));
    w.EndElement("vt:variant");
    w.EndElement("vt:vector");
    w.EndElement("HeadingPairs");
    w.StartElement("TitlesOfParts");
    // The size equals the number of names written below; every entry of model.Sheets, kept sheets
    // included, is counted and listed.
    w.StartElement("vt:vector", TXmlAttributes().AddInt("size", static_cast<std::int64_t>(model.Sheets.size())).Add("baseType", "lpstr"));
    for (const auto& s : model.Sheets) w.SimpleElement("vt:lpstr", s->Name);
    w.EndElement("vt:vector");
    w.EndElement("TitlesOfParts");
    // These values are fixed and do not come from the model.
    w.SimpleElement("Application", "Microsoft Excel");
    w.SimpleElement("AppVersion", "12.000");
    w.EndElement("Properties");
    pkg.EndPart();
}
