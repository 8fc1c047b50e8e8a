#pragma once
// The process-wide factories that sessions, source options and readers reach without being
// handed them. The application object (src/main) owns the factories and is the only code
// that sets these pointers: after building the factories and back to nullptr before freeing
// them. Tests set them to objects of their own for the length of a test. Everything else
// only reads them; nullptr means "not built" (no source database, no window).
class TConvertSessionObjectFactory;
class TDBObjectFactory;
class TDBConvertObjectFactory;
class TSessionManager;

extern TConvertSessionObjectFactory* SessionObjectFactory;
extern TDBObjectFactory* SourceDBObjectFactory;
extern TDBObjectFactory* DestDBObjectFactory;  // none in this product: it writes files
extern TDBConvertObjectFactory* SourceConvertObjectFactory;
extern TDBConvertObjectFactory* DestConvertObjectFactory;
// The application object's session manager (asks to save changed sessions, saves them).
extern TSessionManager* AppSessionManager;
