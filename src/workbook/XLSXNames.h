#pragma once
// The names an .xlsx package is made of, for its reader and its writer alike:
// namespaces, content types, relationship types, and where the writer puts
// the parts whose relationships a read file keeps.
namespace xlsx {

// Namespaces.
inline constexpr const char* kNsMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr const char* kNsRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kNsRelationshipsStrict = "http://purl.oclc.org/ooxml/officeDocument/relationships";
// Every namespace of Strict Open XML starts so.
inline constexpr const char* kNsStrictPrefix = "http://purl.oclc.org/ooxml/";
inline constexpr const char* kNsPackageRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr const char* kNsContentTypes = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr const char* kNsCoreProperties = "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
inline constexpr const char* kNsDublinCore = "http://purl.org/dc/elements/1.1/";
inline constexpr const char* kNsDublinCoreTerms = "http://purl.org/dc/terms/";
inline constexpr const char* kNsDublinCoreTypes = "http://purl.org/dc/dcmitype/";
inline constexpr const char* kNsSchemaInstance = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char* kNsExtendedProperties = "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
inline constexpr const char* kNsDocPropsVTypes = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
inline constexpr const char* kNsDrawingMain = "http://schemas.openxmlformats.org/drawingml/2006/main";

// Content types of the parts the writer makes.
inline constexpr const char* kCtCoreProperties = "application/vnd.openxmlformats-package.core-properties+xml";
inline constexpr const char* kCtExtendedProperties = "application/vnd.openxmlformats-officedocument.extended-properties+xml";
inline constexpr const char* kCtWorkbook = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
inline constexpr const char* kCtWorkbookMacroEnabled = "application/vnd.ms-excel.sheet.macroEnabled.main+xml";
inline constexpr const char* kCtTemplate = "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
inline constexpr const char* kCtTemplateMacroEnabled = "application/vnd.ms-excel.template.macroEnabled.main+xml";
inline constexpr const char* kCtStyles = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
inline constexpr const char* kCtWorksheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
inline constexpr const char* kCtSharedStrings = "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
inline constexpr const char* kCtTheme = "application/vnd.openxmlformats-officedocument.theme+xml";

// The content-type defaults every written package has; those a read package
// has beyond these travel with its kept parts.
struct TContentTypeDefault {
    const char* Extension;
    const char* ContentType;
};
inline constexpr TContentTypeDefault kStandardDefaults[] = {
    {"rels", "application/vnd.openxmlformats-package.relationships+xml"},
    {"xml", "application/xml"},
    {"vml", "application/vnd.openxmlformats-officedocument.vmlDrawing"},
    {"bin", "application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"wmf", "image/x-wmf"},
    {"emf", "image/x-emf"},
};

// Relationship types of the parts the writer makes.
inline constexpr const char* kRelCoreProperties = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
inline constexpr const char* kRelOfficeDocument = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr const char* kRelExtendedProperties = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties";
inline constexpr const char* kRelStyles = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
inline constexpr const char* kRelWorksheet = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
inline constexpr const char* kRelSharedStrings = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
inline constexpr const char* kRelTheme = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme";

// Where the writer puts the workbook part and the sheets (every sheet lies
// beside the first): a read file's kept relationships are rewritten
// relative to these.
inline constexpr const char* kWorkbookPart = "xl/workbook.xml";
inline constexpr const char* kFirstSheetPart = "xl/worksheets/sheet1.xml";

}  // namespace xlsx
